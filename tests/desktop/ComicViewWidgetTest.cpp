/*
 * Exercises the comic reading widget as a whole: real windows are opened on small generated
 * comics, driven through the session, slider, buttons, mouse and keys, and compared with what the
 * widget shows and stores. A fresh comic in a temporary folder and a plain parent widget serve
 * each test, while the reader options and the settings store outlast single tests. Tests usually
 * open a widget, wait until its view has settled, act, then check that session, controls and
 * stored page agree. Stored pages lag behind the turns, so they are read through a helper that
 * waits for the write.
 */
#include "reading/ComicViewWidget.h"

#include "reading/PageBrowserView.h"
#include "ReaderOptions.h"
#include "common/ReaderSettings.h"
#include "reading/ComicView.h"
#include "reading/ReadingSession.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "EventLoopWait.h"
#include "TestImages.h"
#include "ViewerTesting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace TestSupport;

namespace {

// The options the views of these tests read, kept for the whole run.
ReaderSettings& Options() {
    // Created on the first call and not deleted, so views can refer to it at any time in the run.
    // As the tests share it, a changed option would carry over to the next test if SetUp did not
    // reset it.
    static ReaderSettings* settings = new ReaderSettings;
    return *settings;
}

// The object is built directly in the caller's place, which matters because a QSettings can be
// neither copied nor moved.
QSettings Store() { return QSettings(QSettings::UserScope, "Velloran", "Tessarine"); }

// A missing key gives an invalid QVariant, whose toInt() is 0. A stored page 0 and no stored page
// therefore look the same to callers that convert the result.
QVariant StoredPage(const QString& key) { return QSettings(QSettings::UserScope, "Velloran", "Tessarine").value(key); }

// The page is written once the turns pause: wait for it, then let any other pending
// write land before the value is taken as final.
int StoredPageSettled(const QString& key, int expected) {
    // Ends early once the expected page is there. A timeout is not reported here; it shows in the
    // value returned below.
    TestSupport::ProcessEventsUntil([&] { return StoredPage(key).toInt() == expected; }, 3000);
    // The condition never holds, so this wait runs its full time. A late write of another page,
    // for example from a second widget on the same comic, then changes the result instead of going
    // unnoticed.
    TestSupport::ProcessEventsUntil([] { return false; }, 600);
    return StoredPage(key).toInt();
}

void StorePage(const QString& key, const QVariant& value) {
    QSettings(QSettings::UserScope, "Velloran", "Tessarine").setValue(key, value);
}

// The members depend on their order: the path needs the folder, the key needs the path and the
// layout needs the parent. Destruction runs the other way, so _parent takes its remaining widgets
// down before _dir goes.
class ComicViewWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Options().Reset();
        // Comes after the reset, which returns the shared options to their starting state. With
        // wide page detection off, the two-page tests can count on plain pairs.
        Options().SetTwoPageDetectWide(false);
        // Four pages numbered 0 to 3, all upright and all of different sizes. The tests below rely
        // on that count: 3 is the last page a turn can reach.
        WriteColorComic(_path, {{"p0.png", 100, 150, Qt::red},
                                {"p1.png", 110, 160, Qt::green},
                                {"p2.png", 120, 170, Qt::blue},
                                {"p3.png", 130, 180, Qt::yellow}});
    }

    // The widget inside a plain parent, as a tab page or any other layout would hold it.
    ComicViewWidget* Open(const std::string& path, bool show = true) {
        // The parent owns the widget, so tests need not delete it, though some do so early.
        // Repeated calls add further widgets below the earlier ones in the same layout.
        auto* widget = new ComicViewWidget(path.c_str(), Options(), &_parent);
        _parent.layout()->addWidget(widget);
        if (show) {
            _parent.resize(600, 450);
            _parent.show();
        }
        // An EXPECT rather than an ASSERT, because ASSERT macros can only be used in functions
        // returning void. A view that fails to settle is reported, but the test goes on with it.
        EXPECT_TRUE(WaitSettled(*View(widget)));
        return widget;
    }

    // Searches the widget's children, so it finds the view only while it is embedded. In full
    // screen the view has no parent; tests that go there fetch the pointer first.
    static ComicView* View(ComicViewWidget* widget) { return widget->findChild<ComicView*>("graphicsView"); }
    // A turn of the comic's session; true when it moved the target page.
    static bool Turn(ComicViewWidget* widget, bool forward) {
        // Success is judged by comparing the page before and after, so a turn at either end of the
        // comic, or in one without pages, gives false.
        ReadingSession& session = widget->Session();
        const int before = session.CurrentPage();
        forward ? session.PageForward() : session.PageBack();
        return session.CurrentPage() != before;
    }
    // Looks up a descendant by type and object name and gives null when either does not match.
    // Renaming an object in the form therefore breaks these tests at run time, not at compile
    // time.
    template <typename T> static T* Child(ComicViewWidget* widget, const char* name) {
        return widget->findChild<T*>(name);
    }

    TempDir _dir;
    std::string _path = _dir.File("my comic.cbz");
    // Where pages were remembered before; still read when nothing newer is stored.
    QString _legacyKey = "PageMemory/" + QString::fromStdString(_dir.Path()).replace('/', '_') + "_my_comic.cbz";
    // Worked out while the fixture is built, before SetUp writes the comic, so the key has to come
    // out the same whether or not the file exists.
    QString _key = ComicMemory(_path).Key() + "/Page";
    QWidget _parent;
    QVBoxLayout* _parentLayout = new QVBoxLayout(&_parent); // owned by _parent
};

TEST_F(ComicViewWidgetTest, FormHoldsTheToolColumnViewAndBrowserInOrder) {
    ComicViewWidget* widget = Open(_path);
    auto* layout = Child<QHBoxLayout>(widget, "horizontalLayout");
    ASSERT_NE(layout, nullptr);
    // The first slot holds a nested layout rather than a widget, hence layout() here and widget()
    // for the slots after it.
    EXPECT_EQ(layout->itemAt(0)->layout(), Child<QVBoxLayout>(widget, "verticalLayout"));
    EXPECT_EQ(layout->itemAt(1)->widget(), View(widget));
    // The continuous view stands in the page view's place when chosen, hidden until then.
    EXPECT_EQ(layout->itemAt(2)->widget(), Child<QWidget>(widget, "continuousView"));
    EXPECT_FALSE(layout->itemAt(2)->widget()->isVisible());
    EXPECT_EQ(layout->itemAt(3)->widget(), Child<PageBrowserView>(widget, "widgetBrowser"));
    EXPECT_FALSE(Child<PageBrowserView>(widget, "widgetBrowser")->isVisible());
    auto* slider = Child<QSlider>(widget, "sliderZoom");
    EXPECT_EQ(slider->minimum(), 25); // a quarter of the fitted size
    EXPECT_EQ(slider->maximum(), 400);
    EXPECT_EQ(View(widget)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(View(widget)->dragMode(), QGraphicsView::ScrollHandDrag);
    EXPECT_TRUE(View(widget)->hasMouseTracking());
    EXPECT_EQ(widget->focusProxy(), View(widget));
    EXPECT_EQ(widget->Session().NumberOfPages(), 4);
    EXPECT_EQ(widget->Path(), _path);
}

TEST_F(ComicViewWidgetTest, PagesRememberedUnderTheOlderFoldedKeyAreStillRead) {
    // Slashes, backslashes and spaces all fold to an underscore while a colon stays. The first and
    // third paths thus end at the same key, which is why each round stores its own value before
    // reading.
    const struct {
        const char* path;
        const char* key;
    } cases[] = {
        {"/comics/my comic.cbz", "PageMemory/_comics_my_comic.cbz"},
        {"C:\\comics\\a b.cbz", "PageMemory/C:_comics_a_b.cbz"},
        {"_comics_my_comic.cbz", "PageMemory/_comics_my_comic.cbz"},
        {"plain.cbz", "PageMemory/plain.cbz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        StorePage(c.key, 3);
        ComicViewWidget widget(c.path, Options(), nullptr);
        EXPECT_EQ(widget.Session().RememberedPage(), 3);
        // The same widget must see the new value, so the remembered page is looked up on each
        // request and not kept from construction. None of these files has to exist.
        StorePage(c.key, 1);
        EXPECT_EQ(widget.Session().RememberedPage(), 1);
    }
    ComicViewWidget unknown("/never/seen.cbz", Options(), nullptr);
    EXPECT_EQ(unknown.Session().RememberedPage(), 0);
    // Text that is no number counts as page 0, just like the missing entry above.
    StorePage("PageMemory/_never_seen.cbz", "not a number");
    EXPECT_EQ(unknown.Session().RememberedPage(), 0);

    // The store lives in this test's own configuration folder.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // An unset variable ends the test here, before a null value can serve as the folder to compare
    // with.
    ASSERT_NE(configHome, nullptr);
    EXPECT_TRUE(Store().fileName().startsWith(QString::fromLocal8Bit(configHome))) << Store().fileName().toStdString();
}

TEST_F(ComicViewWidgetTest, OpensAtTheRememberedPageOrTheFirstWhenItIsGone) {
    // With pages 0 to 3, a stored 2 is used as it is, while 9 and -3 lie outside the comic and
    // open page 0 rather than the nearest page.
    for (const auto& [stored, opened] : {std::pair{2, 2}, std::pair{9, 0}, std::pair{-3, 0}}) {
        SCOPED_TRACE(stored);
        StorePage(_key, stored);
        ComicViewWidget widget(_path.c_str(), Options(), nullptr);
        ASSERT_TRUE(WaitSettled(*View(&widget)));
        // Starts as true so that the check below proves the call wrote false.
        bool secondVisible = true;
        EXPECT_EQ(widget.CurrentPage(secondVisible), opened);
        EXPECT_FALSE(secondVisible);
    }
}

TEST_F(ComicViewWidgetTest, PagingStoresAndAnnouncesEveryChange) {
    ComicViewWidget* widget = Open(_path);
    std::vector<std::pair<int, bool>> changes;
    QObject::connect(widget, &ComicViewWidget::PageChanged, [&](int page, bool second) { changes.push_back({page, second}); });

    EXPECT_TRUE(Turn(widget, true));
    EXPECT_EQ(StoredPageSettled(_key, 1), 1);
    // Changing the layout on page 1 adds no entry to the recorded changes; the next one comes from
    // the turn that follows.
    widget->Session().SetView(Velloran::PageLayoutTwoPages);
    // Pages 1 and 2 are now side by side, so the turn goes from 1 to 3. Page 3 is the last and
    // stands alone, so the next forward turn fails, and going back shows 1 and 2 again.
    EXPECT_TRUE(Turn(widget, true));
    EXPECT_EQ(StoredPageSettled(_key, 3), 3);
    EXPECT_FALSE(Turn(widget, true));
    EXPECT_TRUE(Turn(widget, false));
    EXPECT_EQ(StoredPageSettled(_key, 1), 1);
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, false}, {3, false}, {1, true}}));

    // A click on the page and a thumbnail choice are remembered too.
    Click(*View(widget), QPoint(View(widget)->width() - 10, 20));
    EXPECT_EQ(StoredPageSettled(_key, 3), 3);
    // Emits the browser's signal directly in place of a click on a thumbnail. The chosen page
    // becomes the left one even though turns went from 1 to 3: page 2 opens with 3 beside it.
    emit Child<PageBrowserView>(widget, "widgetBrowser")->PageSelected(2);
    EXPECT_EQ(View(widget)->Session().CurrentPage(), 2);
    EXPECT_EQ(StoredPageSettled(_key, 2), 2);
    EXPECT_EQ(changes.back(), std::make_pair(2, true));
    ASSERT_EQ(changes.size(), 5u);
    EXPECT_EQ(changes[3], std::make_pair(3, false));
}

TEST_F(ComicViewWidgetTest, EachComicRemembersItsViewUnderItsOwnKey) {
    // Paths the older key folded together are kept apart now.
    const std::string twin = _dir.File("my_comic.cbz");
    // The two names differ only in a space against an underscore, which the older key cannot tell
    // apart.
    WriteColorComic(twin, {{"a.png", 100, 150, Qt::red}, {"b.png", 100, 150, Qt::green}});
    EXPECT_NE(ComicMemory(_path).Key(), ComicMemory(twin).Key());
    EXPECT_EQ(ComicMemory(_path).LegacyKey(), ComicMemory(twin).LegacyKey());

    {
        ComicViewWidget* widget = Open(_path);
        widget->Session().SetView(Velloran::PageLayoutTwoPages);
        widget->Session().SetState(Velloran::FitModeHeight);
        widget->Session().SetRightToLeft(true);
        widget->Session().SetSpreadOffset(true);
        // With the spread offset set, this turn leads from page 0 to page 1, shown together with
        // the page after it. The reopened widget must come back to exactly that pair.
        Turn(widget, true);
        ASSERT_TRUE(WaitSettled(*View(widget)));
        // Nothing waits for the delayed page write before the delete, yet page 1 is expected on
        // reopening, so a pending write must not be lost with the widget.
        delete widget;
    }
    ComicViewWidget* reopened = Open(_path);
    EXPECT_EQ(reopened->Session().View(), Velloran::PageLayoutTwoPages);
    EXPECT_EQ(reopened->Session().State(), Velloran::FitModeHeight);
    EXPECT_TRUE(reopened->Session().RightToLeft());
    EXPECT_TRUE(Child<PageBrowserView>(reopened, "widgetBrowser")->RightToLeft()) << "the page column follows";
    EXPECT_TRUE(reopened->Session().SpreadOffset());
    bool second = false;
    EXPECT_EQ(reopened->CurrentPage(second), 1);
    EXPECT_TRUE(second);

    // The twin opens with the options' defaults, at its own page.
    ComicViewWidget* other = Open(twin);
    EXPECT_EQ(other->Session().View(), Velloran::PageLayoutOnePage);
    EXPECT_FALSE(other->Session().RightToLeft());
    EXPECT_EQ(other->CurrentPage(second), 0);
}

TEST_F(ComicViewWidgetTest, SamePathInTwoTabsSharesOneEntryLastChangeWins) {
    ComicViewWidget* first = Open(_path);
    ComicViewWidget* second = Open(_path);
    // Both widgets opened at page 0 before any turn. The first goes to 2, then the second to 1,
    // and 1 must remain: the latest change counts, not the highest page or the first widget's
    // delayed write.
    Turn(first, true);
    Turn(first, true);
    Turn(second, true);
    EXPECT_EQ(StoredPageSettled(_key, 1), 1);
}

TEST_F(ComicViewWidgetTest, ComicThatCannotBeOpenedPagesNowhereAndStoresNothing) {
    const std::string missing = _dir.File("gone.cbz");
    ComicViewWidget* widget = Open(missing);
    int changes = 0;
    QObject::connect(widget, &ComicViewWidget::PageChanged, [&] { ++changes; });
    EXPECT_EQ(widget->Session().NumberOfPages(), 0);
    EXPECT_FALSE(Turn(widget, true));
    EXPECT_FALSE(Turn(widget, false));
    Click(*View(widget), QPoint(5, 5));
    EXPECT_EQ(widget->Session().NumberOfPages(), 0);
    EXPECT_EQ(changes, 1); // the click is still reported
    EXPECT_FALSE(Store().contains("PageMemory/" + QString::fromStdString(missing).replace('/', '_')));

    // The remembered page of a comic that is out of reach for now survives a click.
    StorePage(_key, 2);
    const std::string moved = _path + ".away";
    // With the file renamed the widget opens without pages, and a click then reports a change.
    // Storing that page would replace the remembered 2, so the entry must stay as it was.
    std::rename(_path.c_str(), moved.c_str());
    ComicViewWidget* unreachable = Open(_path);
    Click(*View(unreachable), QPoint(5, 5));
    EXPECT_EQ(StoredPageSettled(_key, 2), 2);
}

TEST_F(ComicViewWidgetTest, SliderAndViewFollowEachOther) {
    ComicViewWidget* widget = Open(_path);
    auto* slider = Child<QSlider>(widget, "sliderZoom");
    EXPECT_EQ(slider->value(), 175); // the free scale a new view starts with

    // The slider counts in percent of the fitted page, so 250 means a scale of 2.5. Moving it also
    // leaves any fit mode for free scaling.
    slider->setValue(250);
    EXPECT_EQ(widget->Session().State(), Velloran::FitModeScaled);
    EXPECT_DOUBLE_EQ(widget->Session().ScaleFactor(), 2.5);

    widget->Session().SetState(Velloran::FitModeWidth);
    EXPECT_EQ(widget->Session().State(), Velloran::FitModeWidth);
    // The slider moves to match the fitted scale, cut to a whole percent, but this must not count
    // as the user moving it: the mode has to stay fit width.
    EXPECT_EQ(slider->value(), static_cast<int>(widget->Session().ScaleFactor() * 100));
    EXPECT_GT(widget->Session().ScaleFactor(), 1.0);

    widget->Session().SetState(Velloran::FitModeWholePage);
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(widget->Session().State(), Velloran::FitModeWholePage);

    widget->Session().SetScaleFactor(3.0);
    EXPECT_EQ(slider->value(), 300);
    EXPECT_EQ(widget->Session().State(), Velloran::FitModeScaled);

    // Zoom keys go below the fitted size, down to a quarter, and the slider follows.
    widget->Session().ZoomReset();
    EXPECT_EQ(widget->Session().State(), Velloran::FitModeWholePage);
    // More steps than the lower limit needs, so the last ones must hold at exactly 0.25 instead of
    // going further down.
    for (int step = 0; step < 10; ++step)
        widget->Session().ZoomOut();
    EXPECT_DOUBLE_EQ(widget->Session().ScaleFactor(), 0.25);
    EXPECT_EQ(slider->value(), 25);
    widget->Session().ZoomIn();
    EXPECT_GT(widget->Session().ScaleFactor(), 0.25);
    EXPECT_EQ(slider->value(), static_cast<int>(widget->Session().ScaleFactor() * 100));
}

TEST_F(ComicViewWidgetTest, SliderStopsAtFourTimesForVeryTallPages) {
    const std::string tall = _dir.File("tall.cbz");
    // At a height of about 450 the whole page is only some 22 pixels wide (450 * 100 / 2000).
    // Filling the width takes far more than four times that, beyond the slider's end.
    WriteColorComic(tall, {{"tall.png", 100, 2000, Qt::red}});
    // Read in one page before: a page this tall would otherwise open in the continuous view.
    ComicMemory(tall).WriteView(ComicMemory::View());

    // The slider had to move to 400: the view follows it into free scale 4.0.
    ComicViewWidget* moved = Open(tall);
    moved->Session().SetState(Velloran::FitModeWidth);
    EXPECT_EQ(Child<QSlider>(moved, "sliderZoom")->value(), 400);
    EXPECT_EQ(moved->Session().State(), Velloran::FitModeScaled);
    EXPECT_DOUBLE_EQ(moved->Session().ScaleFactor(), 4.0);

    // Already at 400: nothing moves and fit width stays.
    ComicViewWidget* standing = Open(tall);
    // Puts the slider at its end beforehand. A QSlider signals only real changes of value, so the
    // later request for more than 400 gives no signal that could switch the view to free scaling.
    standing->Session().SetScaleFactor(4.0);
    standing->Session().SetState(Velloran::FitModeWidth);
    EXPECT_EQ(Child<QSlider>(standing, "sliderZoom")->value(), 400);
    EXPECT_EQ(standing->Session().State(), Velloran::FitModeWidth);
    EXPECT_GT(standing->Session().ScaleFactor(), 4.0);
}

TEST_F(ComicViewWidgetTest, HiddenWidgetIgnoresTheSlider) {
    ComicViewWidget* widget = Open(_path, false);
    // The slider itself accepts the value, but without being shown the view keeps the starting
    // scale of 1.75.
    Child<QSlider>(widget, "sliderZoom")->setValue(300);
    EXPECT_DOUBLE_EQ(widget->Session().ScaleFactor(), 1.75);
}

TEST_F(ComicViewWidgetTest, PageButtonsActAsAPair) {
    // Set before opening, since a comic with no remembered view takes its layout from the options
    // when it opens.
    Options().SetDefaultPageLayout(Velloran::PageLayoutTwoPages);
    ComicViewWidget* widget = Open(_path);
    auto* one = Child<QToolButton>(widget, "toolButton1");
    auto* two = Child<QToolButton>(widget, "toolButton2");
    EXPECT_FALSE(one->isChecked());
    EXPECT_TRUE(two->isChecked());

    one->click();
    EXPECT_EQ(widget->Session().View(), Velloran::PageLayoutOnePage);
    EXPECT_TRUE(one->isChecked());
    EXPECT_FALSE(two->isChecked());
    one->click(); // already on: stays on
    EXPECT_TRUE(one->isChecked());
    EXPECT_FALSE(two->isChecked());
    EXPECT_EQ(widget->Session().View(), Velloran::PageLayoutOnePage);

    two->click();
    EXPECT_EQ(widget->Session().View(), Velloran::PageLayoutTwoPages);
    EXPECT_FALSE(one->isChecked());
    EXPECT_TRUE(two->isChecked());
    bool secondVisible = false;
    widget->CurrentPage(secondVisible);
    EXPECT_TRUE(secondVisible);
}

TEST_F(ComicViewWidgetTest, MagnifyButtonAndRightClickStayInStep) {
    ComicViewWidget* widget = Open(_path);
    ComicView* view = View(widget);
    auto* magnify = Child<QToolButton>(widget, "toolButtonMagnify");
    // The right click and the button switch the same state, so the test alternates between them:
    // on by click, off and on by button, off by click. Each side must follow the other.
    Click(*view, QPoint(view->width() / 2, view->height() / 2), Qt::RightButton);
    EXPECT_TRUE(magnify->isChecked());
    EXPECT_TRUE(view->Magnified());
    magnify->click();
    EXPECT_FALSE(view->Magnified());
    magnify->click();
    EXPECT_TRUE(view->Magnified());
    Click(*view, QPoint(view->width() / 2, view->height() / 2), Qt::RightButton);
    EXPECT_FALSE(magnify->isChecked());
}

TEST_F(ComicViewWidgetTest, BrowserButtonShowsAndHidesTheBrowser) {
    ComicViewWidget* widget = Open(_path);
    auto* browser = Child<PageBrowserView>(widget, "widgetBrowser");
    auto* button = Child<QToolButton>(widget, "toolButtonBrowser");
    button->click();
    // isVisible() is true only when the ancestors are shown as well, so this check depends on Open
    // having shown the parent.
    EXPECT_TRUE(browser->isVisible());
    button->click();
    EXPECT_FALSE(browser->isVisible());
}

TEST_F(ComicViewWidgetTest, FullScreenAndBackIntoTheSameSlot) {
    // Takes the first slot, so the widget sits at index 1 and a return to the wrong place in the
    // parent's layout would show.
    auto* above = new QLabel("above", &_parent);
    _parent.layout()->addWidget(above);
    ComicViewWidget* widget = Open(_path);
    ComicView* view = View(widget);
    auto* layout = Child<QHBoxLayout>(widget, "horizontalLayout");
    // Layouts normally settle later, through the event loop. Forcing it now makes the recorded
    // geometry the final one, fit for comparison after each round.
    _parent.layout()->activate();
    const QRect embedded = view->geometry();
    std::vector<int> changes;
    QObject::connect(widget, &ComicViewWidget::PageChanged, [&](int page, bool) { changes.push_back(page); });

    // The first round leaves through the widget and the second by closing the view's window. Both
    // must put the view back, and the second also shows that full screen can be entered again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        widget->FullScreen();
        EXPECT_TRUE(view->isWindow());
        EXPECT_EQ(view->parentWidget(), nullptr);
        EXPECT_TRUE(view->isFullScreen());
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(layout->indexOf(view), -1);

        // Turns in full screen reach the tab.
        widget->Session().PageForward();
        EXPECT_EQ(view->Session().CurrentPage(), round + 1);

        if (round == 0)
            widget->LeaveFullScreen();
        else
            view->close();
        EXPECT_EQ(view->parentWidget(), widget);
        EXPECT_FALSE(view->isWindow());
        EXPECT_FALSE(view->isFullScreen());
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->windowModality(), Qt::NonModal);
        EXPECT_EQ(layout->indexOf(view), 1);
        // The outer layout goes first, because it sets the size the inner one then shares out.
        _parent.layout()->activate();
        layout->activate();
        EXPECT_EQ(view->geometry(), embedded);
    }
    // One entry for each turn: entering and leaving full screen report no page change of their
    // own.
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
    EXPECT_EQ(StoredPageSettled(_key, 2), 2);
    EXPECT_EQ(_parent.layout()->indexOf(widget), 1);
}

TEST_F(ComicViewWidgetTest, ClosingTheTabInFullScreenTakesTheViewWindowAlong) {
    ComicViewWidget* widget = Open(_path);
    // A QPointer turns null when its object is destroyed. The view has no parent in full screen,
    // so Qt's ownership would not delete it; the widget has to, and at once, as no events run
    // before the check.
    QPointer<ComicView> view = View(widget);
    widget->FullScreen();
    ASSERT_TRUE(view->isWindow());
    delete widget;
    EXPECT_TRUE(view.isNull());
}

TEST_F(ComicViewWidgetTest, ALayoutChosenInFullScreenSwitchesTheButtonsAndEscapeLeaves) {
    ComicViewWidget* widget = Open(_path);
    ComicView* view = View(widget);
    widget->FullScreen();
    EXPECT_TRUE(widget->IsFullScreen());
    widget->Session().SetView(Velloran::PageLayoutTwoPages);
    EXPECT_TRUE(Child<QToolButton>(widget, "toolButton2")->isChecked());
    EXPECT_FALSE(Child<QToolButton>(widget, "toolButton1")->isChecked());
    // The key goes to the view itself, which is the window at this point. Leaving must end in the
    // same state as LeaveFullScreen: the view back under the widget.
    PressKey(*view, Qt::Key_Escape);
    EXPECT_EQ(view->parentWidget(), widget);
    EXPECT_FALSE(widget->IsFullScreen());
}

} // namespace
