/*
 * Checks that the options dialog shows the reader settings, writes them back on OK and leaves them
 * alone on Cancel, and that the colour swatch asks and paints as expected. The dialog tests put
 * values into the fixture's settings, build a dialog on them, work its widgets by object name and
 * then compare the settings, the lines of the settings file and the recorded announcements. Values
 * must be set before the dialog is built, since it is filled from the settings at that point. The
 * swatch tests need neither settings nor file.
 */
#include "window/Options.h"

#include "window/ColorPicker.h"
#include "ReaderOptions.h"
#include "common/ReaderSettings.h"
#include "common/DesktopSettings.h"
#include "DialogScript.h"
#include "TempDir.h"
#include "WidgetClick.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using TestSupport::Click;

namespace {

// The name is appended without a separator, so the configuration folder has to end with one.
QString SettingsFile() { return DesktopSettings::ConfigurationFolder() + "Tessarine.ini"; }

// Gives an empty list when the file cannot be opened, so a check for a line fails normally. Empty
// parts are dropped, which also removes the one after the last line break.
QStringList SettingsFileLines() {
    QFile file(SettingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Holds six settings as plain values, so that one comparison covers them all. The enumerations are
// kept as int because the tests compare them directly with combo box indexes.
struct Snapshot {
    int state;
    int view;
    int move;
    std::string color;
    bool wide;
    int thumbnail;
    bool operator==(const Snapshot& other) const {
        return state == other.state && view == other.view && move == other.move && color == other.color &&
               wide == other.wide && thumbnail == other.thumbnail;
    }
};

Snapshot TakeSnapshot(const ReaderSettings& state) {
    // The braces fill the fields by position, so their order has to match the declaration in
    // Snapshot. A new field also has to be added to operator== and SetState, or the comparisons
    // would overlook it.
    return {state.DefaultFitMode(), state.DefaultPageLayout(), state.TwoPageMoveNumber(),
            state.BackgroundColor().name().toStdString(), state.TwoPageDetectWide(), state.ThumbnailSize()};
}

void SetState(ReaderSettings& state, const Snapshot& values) {
    // These are the ordinary setters, so a change made here is announced like one made by the
    // dialog. Tests that count announcements call ForgetAnnouncements afterwards.
    state.SetDefaultFitMode(static_cast<Velloran::FitMode>(values.state));
    state.SetDefaultPageLayout(static_cast<Velloran::PageLayout>(values.view));
    state.SetTwoPageMoveNumber(values.move);
    state.SetBackgroundColor(QColor(QString::fromStdString(values.color)));
    state.SetTwoPageDetectWide(values.wide);
    state.SetThumbnailSize(values.thumbnail);
}

// Counts what the settings announce, as open views and page browsers would hear it.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // _settings is constructed before SetUp runs, so cleaning here alone would come too late
        // for it. TearDown cleans as well, so that no file waits for the next fixture.
        StartAfresh();
        // The new value is read back from the settings at the moment of the signal, so each vector
        // records the values in the order listeners would see them, including repeated ones.
        QObject::connect(&_settings, &ReaderSettings::Changed, &_settings, [this](ReaderSettings::Option option) {
            if (option == ReaderSettings::Option::BackgroundColor)
                colorsAnnounced.push_back(_settings.BackgroundColor().name().toStdString());
            else if (option == ReaderSettings::Option::ThumbnailSize)
                sizesAnnounced.push_back(_settings.ThumbnailSize());
        });
    }

    void TearDown() override { StartAfresh(); }

    // Tests may share one process when run by hand: no file.
    static void StartAfresh() {
        QFile::remove(SettingsFile());
        // Removes the folder that OkStoresTheSettingsFileOnce puts in the file's place, which
        // QFile::remove does not take away. When nothing is there, the call does nothing.
        QDir(SettingsFile()).removeRecursively();
    }

    template <typename T> static T* Find(Options& dialog, const char* name) {
        T* widget = dialog.findChild<T*>(name);
        // ASSERT_NE cannot be used in a function that returns a value, so a missing widget is
        // reported by name and the null pointer goes back to the caller.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void ForgetAnnouncements() {
        colorsAnnounced.clear();
        sizesAnnounced.clear();
    }

    ReaderSettings _settings;
    std::vector<std::string> colorsAnnounced;
    std::vector<int> sizesAnnounced;
};

// Each value lies within what the widgets accept: 300 is between 75 and 600, and 1 is a valid
// two-page move. The colour is in lower case because QColor::name() returns it so, and the
// snapshots compare it as text.
const Snapshot Changed{2, 1, 1, "#12ab34", false, 300};

} // namespace

TEST_F(OptionsTest, ShowsTheCurrentState) {
    const Snapshot defaults = TakeSnapshot(_settings);
    // Two rounds are needed: a dialog that ignored the settings and showed fixed defaults would
    // pass the first one and fail with Changed.
    for (const Snapshot& values : {defaults, Changed}) {
        SetState(_settings, values);
        Options dialog(_settings);
        EXPECT_EQ(dialog.windowTitle(), "Options");
        // The index is compared with the enumeration value itself, so the entries have to stay in
        // enumeration order. State 2, for example, is the third entry.
        EXPECT_EQ(Find<QComboBox>(dialog, "comboBoxImageState")->currentIndex(), values.state);
        EXPECT_EQ(Find<QComboBox>(dialog, "comboBoxImageView")->currentIndex(), values.view);
        EXPECT_EQ(Find<QSpinBox>(dialog, "spinBoxTwoPageMove")->value(), values.move);
        EXPECT_EQ(Find<ColorPicker>(dialog, "widgetColor")->Color(), QColor(QString::fromStdString(values.color)));
        EXPECT_EQ(Find<QCheckBox>(dialog, "checkBoxAutodetectWide")->isChecked(), values.wide);
        EXPECT_EQ(Find<QSpinBox>(dialog, "spinBoxThumbnailSize")->value(), values.thumbnail);
    }
}

TEST_F(OptionsTest, CancelChangesAndWritesNothing) {
    SetState(_settings, Changed);
    ForgetAnnouncements();
    DialogScript dialogs;
    // The scripted answer lets the click on the swatch really pick red, so Cancel has a changed
    // colour to throw away as well.
    dialogs.AnswerColor(true, Qt::red);
    Options dialog(_settings);
    // Each widget gets a value other than the one in Changed: 2 to 0, 1 to 0, 1 to 2, #12ab34 to
    // red, false to true and 300 to 500. Any single value that slipped through would make the
    // snapshots differ.
    Find<QComboBox>(dialog, "comboBoxImageState")->setCurrentIndex(0);
    Find<QComboBox>(dialog, "comboBoxImageView")->setCurrentIndex(0);
    Find<QSpinBox>(dialog, "spinBoxTwoPageMove")->setValue(2);
    ColorPicker* swatch = Find<ColorPicker>(dialog, "widgetColor");
    Click(swatch, QPoint(5, 5), QPoint(5, 5));
    Find<QCheckBox>(dialog, "checkBoxAutodetectWide")->setChecked(true);
    Find<QSpinBox>(dialog, "spinBoxThumbnailSize")->setValue(500);

    Find<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();

    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(TakeSnapshot(_settings) == Changed);
    // SetUp removed the file, so its absence shows that neither Cancel nor the setters used in
    // SetState write it.
    EXPECT_FALSE(QFile::exists(SettingsFile()));
    EXPECT_TRUE(colorsAnnounced.empty());
    EXPECT_TRUE(sizesAnnounced.empty());
}

TEST_F(OptionsTest, OkWritesAllSixValuesEvenWhenUnchangedAndAnnouncesNothing) {
    SetState(_settings, Changed);
    ForgetAnnouncements();
    Options dialog(_settings);
    Find<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(TakeSnapshot(_settings) == Changed);
    const QStringList lines = SettingsFileLines();
    // Whole lines are compared, so the written form counts too: the switch is stored as 0, not as
    // false, and the enumerations as numbers.
    for (const char* line : {"DefaultState=2", "DefaultView=1", "TwoPageMove=1", "Backcolor=#12ab34",
                             "TwoPageDetectWide=0", "ThumbnailSize=300"})
        EXPECT_TRUE(lines.contains(line)) << line << " in " << lines.join(" | ").toStdString();
    // Nothing changed, so nothing is announced.
    EXPECT_TRUE(colorsAnnounced.empty());
    EXPECT_TRUE(sizesAnnounced.empty());
}

TEST_F(OptionsTest, OkStoresTheSettingsFileOnce) {
    // A folder in the file's place makes every store fail with a message, so the
    // messages count the stores.
    ASSERT_TRUE(QDir().mkpath(SettingsFile()));
    DialogScript dialogs;
    dialogs.AnswerMessage(QMessageBox::Ok);
    Options dialog(_settings);
    dialog.accept();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].title, "Save");
    // A store that fails still closes the dialog as accepted; the message is the only sign of the
    // failure.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(OptionsTest, ComboEntriesStoreTheirEnumerationValue) {
    struct Case {
        const char* combo;
        const char* entry;
        // A function and not a value, because the setting has to be read after the dialog was
        // accepted, long after this table was built.
        std::function<int()> stored;
        int expected;
    };
    const ReaderSettings& state = _settings;
    const std::function<int()> view = [&] { return static_cast<int>(state.DefaultPageLayout()); };
    const std::function<int()> imageState = [&] { return static_cast<int>(state.DefaultFitMode()); };
    const std::function<int()> pageOrder = [&] { return static_cast<int>(state.PageOrder()); };
    const Case cases[] = {
        {"comboBoxImageView", "1 Page", view, 0},
        {"comboBoxImageView", "2 Pages", view, 1},
        {"comboBoxImageState", "Scaled", imageState, 0},
        {"comboBoxImageState", "Fit to Width", imageState, 1},
        {"comboBoxImageState", "Fit to Height", imageState, 2},
        {"comboBoxImageState", "Fit to Width and Height", imageState, 3},
        {"comboBoxPageOrder", "By name", pageOrder, 1},
        {"comboBoxPageOrder", "Natural (2 before 10)", pageOrder, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Start from another value so that picking the entry is a change.
        _settings.SetDefaultPageLayout(static_cast<Velloran::PageLayout>(c.expected == 1 ? 0 : 1));
        // Moves to the next of the four modes, wrapping round: for an expected 3 the start is 0,
        // for 0 it is 1. The start thus differs from the expected value in each case.
        _settings.SetDefaultFitMode(static_cast<Velloran::FitMode>((c.expected + 1) % 4));
        _settings.SetPageOrder(static_cast<Velloran::PageOrder>(c.expected == 1 ? 0 : 1));
        Options dialog(_settings);
        QComboBox* combo = Find<QComboBox>(dialog, c.combo);
        // findText gives -1 for a text that is not there, and setCurrentIndex(-1) would merely
        // clear the selection, so the index is checked first.
        const int index = combo->findText(c.entry);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        dialog.accept();
        EXPECT_EQ(c.stored(), c.expected);
    }
}

TEST_F(OptionsTest, SpinBoxesStayWithinTheAcceptedRanges) {
    struct Case {
        const char* spinBox;
        int entered;
        int kept;
    };
    Options dialog(_settings);
    for (const Case& c : {Case{"spinBoxThumbnailSize", 74, 75}, Case{"spinBoxThumbnailSize", 601, 600},
                          Case{"spinBoxThumbnailSize", 75, 75}, Case{"spinBoxThumbnailSize", 600, 600},
                          Case{"spinBoxTwoPageMove", 0, 1}, Case{"spinBoxTwoPageMove", 3, 2}}) {
        QSpinBox* spinBox = Find<QSpinBox>(dialog, c.spinBox);
        // setValue moves a value outside the range to the nearest end: 74 becomes 75 and 601
        // becomes 600. The two ends, 75 and 600, are entered as well to show that they are
        // allowed.
        spinBox->setValue(c.entered);
        EXPECT_EQ(spinBox->value(), c.kept) << c.spinBox << " " << c.entered;
    }
}

TEST_F(OptionsTest, LoadedPageViewTwoShowsOnePageAndStoresZero) {
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[VComicState]\nVLibraries=0\nDefaultView=2\n");
    file.close();
    // _settings was built before the file was written, so it has to be told to load. The value 2
    // is taken over as it stands, although the dialog offers only the values 0 and 1.
    _settings.Load();
    ASSERT_EQ(static_cast<int>(_settings.DefaultPageLayout()), 2);

    Options dialog(_settings);
    EXPECT_EQ(Find<QComboBox>(dialog, "comboBoxImageView")->currentText(), "1 Page");
    // OK writes what the combo box shows and not what was loaded, so accepting without an edit
    // turns the 2 into 0.
    dialog.accept();
    EXPECT_EQ(_settings.DefaultPageLayout(), Velloran::PageLayoutOnePage);
    EXPECT_TRUE(SettingsFileLines().contains("DefaultView=0"));
}

TEST_F(OptionsTest, PickingPureRedStoresAndAnnouncesIt) {
    QColor offered;
    DialogScript dialogs;
    // Takes a copy of the handlers while DialogScript's are installed, so dialogs has to exist
    // already. The replacement below notes the colour offered and passes the request on to the
    // scripted answer.
    const UserDialogs::Handlers scripted = UserDialogs::CurrentHandlers();
    UserDialogs::Handlers handlers = scripted;
    handlers.color = [&](const QColor& initial, QColor* chosen) {
        offered = initial;
        return scripted.color(initial, chosen);
    };
    UserDialogs::SetHandlers(handlers);
    dialogs.AnswerColor(true, QColor(255, 0, 0));
    SetState(_settings, Changed);
    ForgetAnnouncements();

    Options dialog(_settings);
    Click(Find<ColorPicker>(dialog, "widgetColor"), QPoint(5, 5), QPoint(5, 5));
    EXPECT_EQ(offered, QColor("#12ab34"));
    dialog.accept();

    EXPECT_EQ(_settings.BackgroundColor().name(), "#ff0000");
    // Comparing the whole vector also shows that the colour was announced exactly once.
    EXPECT_EQ(colorsAnnounced, std::vector<std::string>{"#ff0000"});
    EXPECT_TRUE(SettingsFileLines().contains("Backcolor=#ff0000"));
}

TEST(ColorPickerTest, ReleaseOpensTheDialogOnlyAfterAPress) {
    struct Case {
        const char* name;
        bool press;
        QPoint releaseAt;
        bool accepted;
        QColor expected;
    };
    const Case cases[] = {
        {"confirmed", true, QPoint(5, 5), true, QColor(0, 0, 255)},
        {"cancelled keeps the colour", true, QPoint(5, 5), false, QColor("black")},
        {"released elsewhere still asks", true, QPoint(500, -40), true, QColor(0, 0, 255)},
        {"release without press", false, QPoint(5, 5), true, QColor("black")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript dialogs;
        // An answer is scripted only where a question is expected; the last case presses nothing
        // and must ask nothing.
        if (c.press)
            dialogs.AnswerColor(c.accepted, QColor(0, 0, 255));
        ColorPicker picker;
        picker.resize(60, 20);
        if (c.press) {
            Click(&picker, QPoint(5, 5), c.releaseAt);
        } else {
            // Click sends a press as well, so a lone release is built by hand. The held buttons
            // are given as none, since Qt no longer counts the released button among them.
            QMouseEvent release(QEvent::MouseButtonRelease, c.releaseAt, picker.mapToGlobal(c.releaseAt),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&picker, &release);
        }
        EXPECT_EQ(dialogs.ColorRequests(), c.press ? 1 : 0);
        EXPECT_EQ(picker.Color(), c.expected);
    }
}

TEST(ColorPickerTest, PaintsTheColourInsideAGrayOutline) {
    ColorPicker picker;
    EXPECT_EQ(picker.minimumHeight(), 20);
    EXPECT_EQ(picker.maximumHeight(), 20);
    picker.SetColor(QColor(0, 128, 0));
    picker.resize(40, 20);
    // grab() renders the widget without showing it. The size check below holds at a device pixel
    // ratio of 1, where image pixels and widget coordinates agree.
    const QImage image = picker.grab().toImage();
    ASSERT_EQ(image.size(), QSize(40, 20));
    const QColor gray(Qt::gray);
    // In a 40 x 20 widget the pixels run from (0, 0) to (39, 19). The points lie on all four
    // sides, and (1, 1) and (38, 18) below are just inside, so together they fix the outline at
    // one pixel wide.
    for (const QPoint& edge : {QPoint(0, 0), QPoint(39, 19), QPoint(20, 0), QPoint(0, 10), QPoint(39, 10), QPoint(20, 19)})
        EXPECT_EQ(image.pixelColor(edge), gray) << edge.x() << "," << edge.y();
    for (const QPoint& inside : {QPoint(1, 1), QPoint(20, 10), QPoint(38, 18)})
        EXPECT_EQ(image.pixelColor(inside), QColor(0, 128, 0)) << inside.x() << "," << inside.y();
}
