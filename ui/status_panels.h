#pragma once
// A status bar of fixed-width panels, each with its text centred; no size grip.

#include <QString>
#include <QWidget>

#include <vector>

namespace telvor {

class StatusPanels : public QWidget {
    Q_OBJECT

public:
    struct Panel {
        int width = 0;
        QString text;
    };

    explicit StatusPanels(QWidget* parent);

    void SetPanels(std::vector<Panel> panels);
    const std::vector<Panel>& Panels() const { return panels_; }
    // Where panel `index` lies in this bar.
    QRect PanelRect(std::size_t index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Panel> panels_;
};

} // namespace telvor
