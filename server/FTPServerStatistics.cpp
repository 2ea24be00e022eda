// The statistics of the main window: the one-minute tick, the bytes counted from the
// server's transfer events and the graph on the Statistics page.
#include <algorithm>

#include "effects/PlotGraph.h"
#include "effects/fxextcA.h"
#include "server/FTPServerMainF.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

void TFtpServerForm::UpdateStatisticsTimer(TObject*) {
    m_statistics.Tick(m_statisticsClock(), FtpServer1->ClientCount());
    if (PageShowing(TabSheetX3)) DrawStatistics();
    if (!FxLight1->Active()) FxLight1->SetActive(true);
}

void TFtpServerForm::PlotGraph1Click(TObject*) { DrawStatistics(); }

void TFtpServerForm::DrawStatistics() {
    struct TChoice {
        TRadioButton* Button;
        const char* Header;
        const TServerStatistics::THours* Hours;  // nullptr: the connection samples
    };
    const TChoice choices[] = {{RadioButton1, "Connections last 30 minutes", nullptr},
                               {RadioButton2, "Bytes sent last 24 hours", &m_statistics.SentBytesPerHour},
                               {RadioButton3, "Bytes received last 24 hours", &m_statistics.ReceivedBytesPerHour}};
    // The graph is drawn once it holds every value (the last drawing below), not again at
    // every value set while the form's AutoUpdateGraph is on.
    const bool autoUpdate = PlotGraph1->AutoUpdateGraph();
    PlotGraph1->SetAutoUpdateGraph(false);
    int span = 0;  // points of the chosen period, none when no button is checked
    for (const TChoice& choice : choices) {
        if (!choice.Button->Checked()) continue;
        PlotGraph1->ClearGraph();
        PlotGraph1->SetThickLineWidth(1);
        PlotGraph1->SetShowLegend(false);
        PlotGraph1->ResizeGraph();
        PlotGraph1->RestoreScale();
        PlotGraph1->SetHeader(choice.Header);
        span = choice.Hours ? kStatisticsHours : kConnectionSamples;
        if (!choice.Hours) {
            // The cleared graph holds 0 where no value is set.
            for (int point = 1; point <= kConnectionSamples; ++point) {
                const std::int64_t clients = m_statistics.ConnectionSamples[static_cast<std::size_t>(point - 1)];
                if (clients != 0) PlotGraph1->SetValue(1, point, static_cast<double>(clients));
            }
        } else {
            for (int point = 1; point <= kStatisticsHours; ++point)
                PlotGraph1->SetValue(1, point, static_cast<double>((*choice.Hours)[static_cast<std::size_t>(point - 1)]));
        }
        break;
    }
    PlotGraph1->SetAutoUpdateGraph(autoUpdate);
    PlotGraph1->ResizeGraph();
    PlotGraph1->AutoScale();
    // The scaling counts the points up to the last one that holds a value, so a quiet
    // last few minutes would end the axis early and put an old peak at its right edge.
    // The axis spans the whole period, its newest point last, 0 where nothing counted.
    TGraphData& data = PlotGraph1->Data();
    if (span != 0 && (data.Points < span || data.Series < 1)) {
        data.Points = span;
        data.Series = std::max(data.Series, 1);
        PlotGraph1->DrawGraph();
    }
}

void TFtpServerForm::StatisticsChanged() {
    if (PageShowing(TabSheetX3) && !m_statisticsRedraw->Enabled()) m_statisticsRedraw->SetEnabled(true);
}

std::int64_t TFtpServerForm::UncountedBytesSent(TFtpCtrlSocket* Client) {
    // The engine counts a connection's bytes sent over its whole life; the statistics
    // take what was added since they last looked.
    std::int64_t& counted = ClientState(Client).CountedBytesSent;
    const std::int64_t uncounted = Client->BytesSent() - counted;
    counted = Client->BytesSent();
    return uncounted;
}

void TFtpServerForm::FtpServer1StorDataAvailable(TObject*, TFtpCtrlSocket*, TWSocket*, const char*, int Len,
                                                 win::WORD) {
    m_statistics.CountReceived(Len);
    StatisticsChanged();
}

void TFtpServerForm::FtpServer1RetrDataSent(TObject*, TFtpCtrlSocket* Client, TWSocket*, win::WORD Error) {
    m_statistics.CountSent(UncountedBytesSent(Client));
    if (Error != 0)
        AddLogLine(Client->PeerAddressText() + " Data sent. Error #" + std::to_string(Error), kLogGreen);
}
