// The look of the toolkit's standard controls: the toolkit's own style with the
// platform's focus mark on push buttons. That style marks a focused button with the
// outline it also gives the default button, so a focused default button (OK, Next) would
// look like an unfocused one; the platform draws a dotted frame inside the focused button,
// once the keyboard is in use in its window. Set once, when the toolkit starts.
#pragma once

#include <QProxyStyle>

class TSystemStyle : public QProxyStyle {
public:
    TSystemStyle();
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
