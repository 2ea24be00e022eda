/*
 * Adds the platform's dotted focus frame to push buttons on top of the Fusion style, which
 * TSystemStyle wraps.
 */
#include "ui/SystemStyle.h"

#include <QPainter>
#include <QPen>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

constexpr int kButtonFocusInset = 4;  // from the button's edge to its focus frame

}  // namespace

TSystemStyle::TSystemStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

void TSystemStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    // The base style draws the button first, so the frame lands on top of it.
    QProxyStyle::drawControl(element, option, painter, widget);
    const QStyle::State focusShown = State_HasFocus | State_KeyboardFocusChange;
    // Both flags are required, so a button focused by a mouse click shows no frame.
    if (element != CE_PushButton || (option->state & focusShown) != focusShown) return;
    // Every other pixel, as the platform's focus rectangle.
    QPen pen(option->palette.color(QPalette::ButtonText));
    pen.setDashPattern({1, 1});
    painter->save();
    // Antialiasing is off so that the one-pixel dashes fall on whole pixels.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The right and bottom insets are one pixel larger because a drawn rectangle's outline covers
    // one pixel beyond its width and height.
    painter->drawRect(option->rect.adjusted(kButtonFocusInset, kButtonFocusInset, -kButtonFocusInset - 1,
                                            -kButtonFocusInset - 1));
    painter->restore();
}
