/*
 * Stands in for drawing on the desktop with one frameless, top-most window that lets input
 * through. TOverlayWindow keeps the XOR of every area inverted so far, masks itself to that
 * region, paints it with a half-tone, and hides when the region becomes empty. Overlay() creates
 * that window once, on first use. Each TDesktopOverlay records in m_drawn what it has XORed itself
 * and XORs that region again when destroyed. FrameRegion turns a rectangle into the band to
 * invert.
 */
#include "ui/DesktopOverlay.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include "ui/Forms.h"

namespace {

// The window: shaped to the inverted areas (so it needs no compositing to be see-through
// elsewhere), never focused, never hit by the mouse.
class TOverlayWindow : public QWidget {
public:
    TOverlayWindow()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                               Qt::X11BypassWindowManagerHint) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // paintEvent fills the whole rectangle, so the toolkit need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Screen coordinates in, the window's coordinates for the shape.
    void Invert(const QRegion& area) {
        // XOR makes a second inversion of the same area remove it again.
        m_inverted = m_inverted.xored(area);
        if (m_inverted.isEmpty()) {
            hide();
            return;
        }
        QRect desktop = Desktop();
        if (geometry() != desktop) setGeometry(desktop);
        // The window spans the virtual desktop, so the mask is shifted by the desktop's top-left:
        // with a screen at (-1920,0), the screen point (-1900,10) becomes (20,10).
        setMask(m_inverted.translated(-desktop.topLeft()));
        show();
        update();
    }

    const QRegion& Inverted() const { return m_inverted; }

protected:
    void paintEvent(QPaintEvent*) override {
        // The half-tone pattern of the desktop's inversion, aligned to the screen.
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QBrush halftone(Qt::black, Qt::Dense4Pattern);
        // The origin at -pos() ties the pattern to screen coordinates, so it does not shift with
        // the window's position.
        painter.setBrushOrigin(-pos());
        painter.fillRect(rect(), halftone);
    }

private:
    static QRect Desktop() {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
    }

    QRegion m_inverted;
};

TOverlayWindow& Overlay() {
    static TOverlayWindow* window = [] {
        // The toolkit's application must exist before a QWidget is built. The static local is
        // initialised only once.
        EnsureApplication();
        return new TOverlayWindow();  // lives as long as the toolkit
    }();
    return *window;
}

QRegion FrameRegion(const TRect& r, int thickness) {
    QRect outer(r.Left, r.Top, r.Width(), r.Height());
    if (outer.isEmpty()) return QRegion();
    QRect inner = outer.adjusted(thickness, thickness, -thickness, -thickness);
    // The inner rectangle shrinks by thickness on every side. For a 100x50 rectangle with
    // thickness 30, inner is 40 by -10, which is empty, so the whole rectangle is returned.
    return inner.isEmpty() ? QRegion(outer) : QRegion(outer).subtracted(QRegion(inner));
}

}  // namespace

TDesktopOverlay::TDesktopOverlay() : m_drawn(std::make_unique<QRegion>()) {
    Overlay();
}

TDesktopOverlay::~TDesktopOverlay() {
    // XORing this holder's own region again removes only its areas; those left by other holders
    // stay.
    if (!m_drawn->isEmpty()) Overlay().Invert(*m_drawn);
}

void TDesktopOverlay::InvertFrame(const TRect& r, int thickness) {
    QRegion area = FrameRegion(r, thickness);
    if (area.isEmpty()) return;
    *m_drawn = m_drawn->xored(area);
    Overlay().Invert(area);
}

bool TDesktopOverlay::IsInverted(const TPoint& p) {
    return Overlay().Inverted().contains(QPoint(p.X, p.Y));
}

bool TDesktopOverlay::AnythingInverted() {
    return !Overlay().Inverted().isEmpty();
}
