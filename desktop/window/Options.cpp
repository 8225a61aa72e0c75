/*
 * Fills a dialog from the reader's settings and writes its fields back when the user confirms. The
 * constructor sets up the form and loads the values, calling AddPages midway because that creates
 * the check boxes filled last. accept copies the fields into the same settings object, stores it,
 * stores the key bindings and closes the dialog. An option therefore needs a line in the
 * constructor and its counterpart in accept.
 */
#include "window/Options.h"

#include "ReaderOptions.h"
#include "common/ReaderSettings.h"
#include "window/KeyBindingsPage.h"
#include "commands/KeyMap.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The settings file may hold values the combo box has no entry for (a page view
// of 2 loads, and the setters take anything). Show the first entry then, so OK
// stores a value the program knows instead of the -1 of an empty selection.
void SelectIndexOrFirst(QComboBox* comboBox, int index) {
    // With two entries, both an index of 2 and one of -1 select entry 0.
    comboBox->setCurrentIndex(index >= 0 && index < comboBox->count() ? index : 0);
}
} // namespace

Options::Options(ReaderSettings& settings, QWidget* parent) : QDialog(parent), _settings(settings) {
    ui.setupUi(this);

    const ReaderSettings& state = settings;
    SelectIndexOrFirst(ui.comboBoxImageState, static_cast<int>(state.DefaultFitMode()));
    // The continuous layout is stored as 3 (2 is an old one-page value), so entries carry their value.
    ui.comboBoxImageView->addItem(tr("Continuous"));
    // Entries 0 and 1 carry their own index and a later one the continuous layout's value, so
    // accept can read currentData whatever the position.
    for (int index = 0; index < ui.comboBoxImageView->count(); ++index)
        ui.comboBoxImageView->setItemData(index, index < 2 ? index : int(Velloran::PageLayoutContinuous));
    // findData gives -1 for a value no entry carries, such as a stored 2, and the first entry is
    // shown.
    SelectIndexOrFirst(ui.comboBoxImageView, ui.comboBoxImageView->findData(int(state.DefaultPageLayout())));
    ui.spinBoxTwoPageMove->setValue(state.TwoPageMoveNumber());
    ui.widgetColor->SetColor(state.BackgroundColor());
    ui.checkBoxAutodetectWide->setChecked(state.TwoPageDetectWide());
    ui.spinBoxThumbnailSize->setValue(state.ThumbnailSize());
    SelectIndexOrFirst(ui.comboBoxPageOrder, static_cast<int>(state.PageOrder()));
    AddPages();
    _versionCheck->setChecked(state.CheckVersionAtStartUp());
    _reopenComics->setChecked(state.ReopenComicsAtStart());
    _cropBorders->setChecked(state.CropBorders());
    _continuousGap->setChecked(state.ContinuousGap());
    // The box asks the opposite of the setting, so the value is inverted here and again in accept.
    _keepSmallPages->setChecked(!state.EnlargeSmallPages());
}

void Options::AddPages() {
    // The form's groups become the first page; the keys get a page of their own.
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("tabWidgetOptions");
    auto* general = new QWidget(tabs);
    general->setObjectName("pageGeneral");
    auto* generalLayout = new QVBoxLayout(general);
    // The groups are moved, not copied: the new layout makes them children of the page, and the
    // pointers in ui stay valid.
    for (QWidget* group : {static_cast<QWidget*>(ui.groupBoxViewing), static_cast<QWidget*>(ui.groupBox)}) {
        ui.verticalLayout->removeWidget(group);
        generalLayout->addWidget(group);
    }
    _versionCheck = new QCheckBox(tr("Check for a new version at start-up"), general);
    _versionCheck->setObjectName("checkBoxVersionCheck");
    generalLayout->addWidget(_versionCheck);
    const auto addSwitch = [&](const QString& text, const char* name) {
        auto* box = new QCheckBox(text, general);
        box->setObjectName(QLatin1String(name));
        generalLayout->addWidget(box);
        return box;
    };
    _cropBorders = addSwitch(tr("Crop white or black page borders"), "checkBoxCropBorders");
    _continuousGap = addSwitch(tr("Gap between pages in the continuous view"), "checkBoxContinuousGap");
    _keepSmallPages = addSwitch(tr("Don't enlarge small pages"), "checkBoxKeepSmallPages");
    _reopenComics = new QCheckBox(tr("Reopen comics at start"), general);
    _reopenComics->setObjectName("checkBoxReopenComics");
    generalLayout->addWidget(_reopenComics);
    tabs->addTab(general, tr("General"));
    _keysPage = new KeyBindingsPage(tabs);
    tabs->addTab(_keysPage, tr("Keys"));
    // Position 0 puts the tabs above whatever the form's layout still holds.
    ui.verticalLayout->insertWidget(0, tabs);
    resize(420, 460);
}

void Options::accept() {
    ReaderSettings& state = _settings;
    // Fit mode and page order are stored as the position in their combo box, so the entries in the
    // form must keep the order of the enum values.
    state.SetDefaultFitMode(static_cast<Velloran::FitMode>(ui.comboBoxImageState->currentIndex()));
    state.SetDefaultPageLayout(static_cast<Velloran::PageLayout>(ui.comboBoxImageView->currentData().toInt()));
    state.SetTwoPageMoveNumber(ui.spinBoxTwoPageMove->value());
    state.SetBackgroundColor(ui.widgetColor->Color());
    state.SetTwoPageDetectWide(ui.checkBoxAutodetectWide->isChecked());
    state.SetThumbnailSize(ui.spinBoxThumbnailSize->value());
    state.SetPageOrder(static_cast<Velloran::PageOrder>(ui.comboBoxPageOrder->currentIndex()));
    state.SetCropBorders(_cropBorders->isChecked());
    state.SetContinuousGap(_continuousGap->isChecked());
    state.SetEnlargeSmallPages(!_keepSmallPages->isChecked());
    state.SetCheckVersionAtStartUp(_versionCheck->isChecked());
    state.SetReopenComicsAtStart(_reopenComics->isChecked());
    // Follows the last setter, so all the values above are in place when they are stored.
    state.Store();
    // The keys do not pass through the settings object. The base class comes last because it
    // closes the dialog with the result Accepted.
    KeyMap::StoreBindings(_keysPage->Bindings());
    QDialog::accept();
}
