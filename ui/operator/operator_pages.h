#pragma once
// The pages the operator's window gets besides its examinations: the export of the rows chosen
// there, and the settings, whose every save the window reads again.

namespace telvor {

class ExportPanel;
class OperatorWindow;
class SettingsPage;

struct OperatorPages {
    ExportPanel* exportPanel = nullptr;
    SettingsPage* settings = nullptr;
};

OperatorPages AddOperatorPages(OperatorWindow& window);

} // namespace telvor
