/*
 * Draws a row of sunken panels from a list of designed widths and texts. Painting asks PanelRect()
 * for each place, so geometry follows the current scale and height without being stored.
 */
#include "ui/status_panels.h"

#include "ui/design_area.h"
#include "ui/designed_layout.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace telvor {

namespace {
constexpr int kPanelGap = 2; // between two panels, and above each
} // namespace

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

void StatusPanels::SetPanels(std::vector<Panel> panels) {
    panels_ = std::move(panels);
    update();
}

// Adds up the designed widths before `index`, then scales both edges. An index past the end gives
// an empty width at the end of the row.
QRect StatusPanels::PanelRect(std::size_t index) const {
    // Panel widths are designed ones, at the window's scale.
    int left = 0;
    for (std::size_t i = 0; i < index && i < panels_.size(); ++i) {
        left += panels_[i].width;
    }
    const int width = index < panels_.size() ? panels_[index].width : 0;
    const double scale = DesignScale(this);
    const int scaledLeft = ScaleCoordinate(left, scale);
    // The width is the difference of two scaled edges, not a scaled width, so rounding does not
    // add up along the row. Unscaled widths of 100 and 50 put panel 1 at 100, 48 wide once the gap
    // is off.
    const int scaledWidth = ScaleCoordinate(left + width, scale) - scaledLeft;
    return {scaledLeft, kPanelGap, std::max(0, scaledWidth - kPanelGap), height() - kPanelGap};
}

void StatusPanels::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const QRect r = PanelRect(i);
        // A panel no wider than the gap has no room for a border or text.
        if (r.width() <= 0) {
            continue;
        }
        // Sunken panel: shadow on top and left, highlight on bottom and right.
        painter.setPen(shadow);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(highlight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        style()->drawItemText(&painter, r.adjusted(2, 1, -2, -1), Qt::AlignCenter, palette(), isEnabled(),
                              panels_[i].text, QPalette::WindowText);
    }
}

} // namespace telvor
