/*
 * Adds the export and settings tabs to an operator window and wires them to it, so that saved
 * settings reach the window at once.
 */
#include "ui/operator/operator_pages.h"

#include <QCoreApplication>

#include "ui/operator/export_panel.h"
#include "ui/operator/operator_window.h"
#include "ui/operator/settings_page.h"

namespace telvor {

// The pages' titles, in a context of their own.
struct OperatorPagesText {
    Q_DECLARE_TR_FUNCTIONS(OperatorPagesText)
};

OperatorPages AddOperatorPages(OperatorWindow& window) {
    OperatorPages pages;
    pages.exportPanel = new ExportPanel;
    // Called at each export rather than now, so it takes the rows chosen at that moment; `window`
    // is held by reference and must outlive the panel.
    pages.exportPanel->SetFiles([&window] { return window.SelectedResultsFiles(); });
    window.AddPage(pages.exportPanel, OperatorPagesText::tr("Экспорт"));
    pages.settings = new SettingsPage(window.ConfigFile());
    QObject::connect(pages.settings, &SettingsPage::Saved, &window, &OperatorWindow::ReloadSettings);
    window.AddPage(pages.settings, OperatorPagesText::tr("Настройки"));
    return pages;
}

} // namespace telvor
