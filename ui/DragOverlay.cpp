#include "ui/DragOverlay.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <vector>

class TDragOverlay::TLayer : public QWidget {
public:
    TLayer(QWidget* parent, QPoint clientOrigin) : QWidget(parent), m_origin(clientOrigin) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(parent->rect());
        raise();
        show();
    }

    // A rectangle inverted again is taken away.
    void Invert(const TRect& r) {
        auto it = std::find(m_inverted.begin(), m_inverted.end(), r);
        if (it != m_inverted.end()) m_inverted.erase(it);
        else m_inverted.push_back(r);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // White under a difference is the inverse of what lies below.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        for (const TRect& r : m_inverted)
            painter.fillRect(QRect(r.Left + m_origin.x(), r.Top + m_origin.y(), r.Width(), r.Height()), Qt::white);
    }

private:
    QPoint m_origin;
    std::vector<TRect> m_inverted;
};

TDragOverlay::TDragOverlay(TWinControl* Window) {
    const TPoint origin = Window->ClientOrigin();
    m_layer = new TLayer(Window->Widget(), QPoint(origin.X, origin.Y));
}

TDragOverlay::~TDragOverlay() {
    delete m_layer.data();  // null when the window went first and took it along
}

void TDragOverlay::InvertRect(const TRect& R) {
    if (m_layer) m_layer->Invert(R);
}
