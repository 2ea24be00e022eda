#include "ui/DragOverlay.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

class TDragOverlay::TLayer : public QWidget {
public:
    TLayer(QWidget* parent, QPoint clientOrigin) : QWidget(parent), m_origin(clientOrigin) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(parent->rect());
        raise();
        show();
    }
    std::vector<TRect> rects;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // White under a difference is the inverse of what lies below.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        for (const TRect& r : rects)
            painter.fillRect(QRect(r.Left + m_origin.x(), r.Top + m_origin.y(), r.Width(), r.Height()), Qt::white);
    }

private:
    QPoint m_origin;
};

TDragOverlay::TDragOverlay(TWinControl* Window) {
    const TPoint origin = Window->ClientOrigin();
    m_layer = new TLayer(Window->Widget(), QPoint(origin.X, origin.Y));
}

TDragOverlay::~TDragOverlay() {
    delete m_layer.data();  // null when the window went first and took it along
}

void TDragOverlay::InvertRect(const TRect& R) {
    auto it = std::find(m_inverted.begin(), m_inverted.end(), R);
    if (it != m_inverted.end()) m_inverted.erase(it);
    else m_inverted.push_back(R);
    if (!m_layer) return;
    m_layer->rects = m_inverted;
    m_layer->update();
}
