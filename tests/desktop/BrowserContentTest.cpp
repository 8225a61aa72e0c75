/*
 * Checks the thumbnail column of a comic from outside: which labels it builds, how they are
 * ordered and bordered, and how they follow a changed setting. The fixture writes a small comic of
 * plainly coloured pages, so the centre pixel of a thumbnail tells which page it shows. Thumbnails
 * are read while the event loop runs, so a test first waits until the labels exist and no read is
 * pending, and only then looks at pixmaps. Thumbnail size and background colour live in one shared
 * ComicState, which the fixture sets again before each test.
 */
#include "reading/BrowserContent.h"

#include "ComicState.h"
#include "reading/DescribedPreviewLabel.h"
#include "reading/PreviewLabel.h"

#include "EventLoopWait.h"
#include "TempDir.h"
#include "TestImages.h"
#include "WidgetClick.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using TestSupport::ColorPage;
using TestSupport::ProcessEventsUntil;

using TestSupport::Click;

namespace {

// Compared as a whole string with a label's style sheet, so a change of width, colour or spacing
// in the widget must be repeated here.
const char* const Border = "DescribedPreviewLabel { border: 3px solid green; }";

// A label without a pixmap gives an invalid QColor, which equals none of the page colours, so a
// missing thumbnail fails the comparison instead of reading a pixel of a null image.
QColor CentreColor(const QLabel* label) {
    const QImage image = label->pixmap().toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.rect().center());
}

class BrowserContentTest : public ::testing::Test {
protected:
    BrowserContentTest() {
        // ComicState outlives a test, and some tests leave 200, 300 or 222 behind, so the size is
        // set before a browser is made. The expected widths follow from it: 150 + 40 = 190.
        Velloran::ComicState::State().SetThumbnailSize(150);
        Velloran::ComicState::State().SetBackgroundColor("#000000");
        _path = _dir.File("comic.cbz");
        WriteComic(_path, Qt::red);
    }

    // Three tall pages; the second one always has the given colour.
    void WriteComic(const std::string& path, QColor second) {
        // The third page has its two sides swapped, so both shapes are fitted into the square
        // labels.
        TestSupport::WriteColorComic(path, {{"p01.png", 300, 600, Qt::blue},
                                            {"p02.png", 300, 600, second},
                                            {"p03.png", 600, 300, Qt::yellow}});
    }

    // A browser shown with its thumbnails read.
    std::unique_ptr<BrowserContent> ShownBrowser() {
        auto browser = std::make_unique<BrowserContent>(nullptr);
        browser->SetComic(_path.c_str());
        browser->resize(190, 300);
        browser->show();
        // An EXPECT, because ASSERT needs a function that returns nothing. After a timeout the
        // failure is recorded and the browser is still handed back.
        EXPECT_TRUE(ProcessEventsUntil([&] { return Loaded(*browser); }));
        return browser;
    }

    // Gives the labels in their order as children of the inner widget, which the tests index by
    // page number. This need not be the order on screen; CaptionsTopDown is there for that. The
    // labels belong to the browser and die with it.
    static std::vector<DescribedPreviewLabel*> Thumbnails(const BrowserContent& browser) {
        const auto found =
            browser.widget()->findChildren<DescribedPreviewLabel*>(QString(), Qt::FindDirectChildrenOnly);
        return std::vector<DescribedPreviewLabel*>(found.begin(), found.end());
    }

    // Captions from the top of the column down, as laid out.
    static std::vector<std::string> CaptionsTopDown(const BrowserContent& browser) {
        // Sorted by y, which the layout sets. After a change of direction the events must be
        // processed first, or the old positions are read.
        auto thumbnails = Thumbnails(browser);
        std::sort(thumbnails.begin(), thumbnails.end(),
                  [](const DescribedPreviewLabel* a, const DescribedPreviewLabel* b) { return a->y() < b->y(); });
        std::vector<std::string> captions;
        for (const DescribedPreviewLabel* thumbnail : thumbnails)
            captions.push_back(thumbnail->Text());
        return captions;
    }

    // An empty list counts as not loaded: before the labels are built no read is pending either,
    // so the pending count alone would end a wait too early.
    static bool Loaded(const BrowserContent& browser) {
        const auto thumbnails = Thumbnails(browser);
        if (thumbnails.empty() || browser.PendingThumbnails() != 0)
            return false;
        for (DescribedPreviewLabel* thumbnail : thumbnails)
            if (thumbnail->ImageLabel()->pixmap().isNull())
                return false;
        return true;
    }

    TestSupport::TempDir _dir;
    std::string _path;
};

// Each label keeps two numberings: its text counts from 1, its "Page" data from 0, so the second
// page has "2" and "1". PageSelected reports the one that counts from 0.
TEST_F(BrowserContentTest, ListsEveryPageWithItsNumberAndReportsClicks) {
    auto browser = ShownBrowser();
    const auto thumbnails = Thumbnails(*browser);
    ASSERT_EQ(thumbnails.size(), 3u);
    const char* files[] = {"p01.png", "p02.png", "p03.png"};
    const QColor colors[] = {Qt::blue, Qt::red, Qt::yellow};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(thumbnails[i]->Text(), std::to_string(i + 1));
        EXPECT_EQ(thumbnails[i]->Data("Text"), std::to_string(i + 1));
        EXPECT_EQ(thumbnails[i]->Data("Page"), std::to_string(i));
        EXPECT_EQ(thumbnails[i]->Data("File"), files[i]);
        EXPECT_EQ(thumbnails[i]->size(), QSize(150, 150));
        EXPECT_EQ(CentreColor(thumbnails[i]->ImageLabel()), colors[i]);
    }
    // Equal minimum and maximum give the column a fixed width, the thumbnail's 150 plus 40.
    EXPECT_EQ(browser->minimumWidth(), 190);
    EXPECT_EQ(browser->maximumWidth(), 190);

    std::vector<int> selected;
    QObject::connect(browser.get(), &BrowserContent::PageSelected, [&](int page) { selected.push_back(page); });
    // Picture and caption both stand for the page, with one signal per click: two clicks on index
    // 1 and one on index 2 give 1, 1, 2.
    Click(thumbnails[1]->ImageLabel());
    Click(thumbnails[1]->NameLabel());
    Click(thumbnails[2]->ImageLabel());
    EXPECT_EQ(selected, (std::vector<int>{1, 1, 2}));

    // Shown again: the same thumbnails, nothing rebuilt.
    browser->hide();
    browser->show();
    browser->LoadComic();
    // Compares pointers, so equal captions on newly made labels are not enough.
    EXPECT_EQ(Thumbnails(*browser), thumbnails);
}

// Right to left the column runs from the last page down to the first, set before
// the list is built or after; a click still names the page clicked.
TEST_F(BrowserContentTest, RightToLeftListsThePagesReversedAndClicksKeepTheirPage) {
    const std::vector<std::string> forward{"1", "2", "3"};
    const std::vector<std::string> reversed{"3", "2", "1"};
    for (const bool beforeShowing : {true, false}) {
        SCOPED_TRACE(beforeShowing ? "set before the first show" : "switched while shown");
        auto browser = std::make_unique<BrowserContent>(nullptr);
        browser->SetComic(_path.c_str());
        browser->resize(190, 600);
        if (beforeShowing)
            browser->SetRightToLeft(true);
        browser->show();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Loaded(*browser); }));
        if (!beforeShowing) {
            EXPECT_EQ(CaptionsTopDown(*browser), forward);
            browser->SetRightToLeft(true);
        }
        // The new order shows in the y positions only after the layout has run, and that waits in
        // the event queue.
        QApplication::processEvents();
        ASSERT_EQ(CaptionsTopDown(*browser), reversed);

        auto thumbnails = Thumbnails(*browser);
        // Reversed, the topmost label is the last page: yellow, with caption "3" and therefore
        // index 2 in the signal.
        const auto top = *std::min_element(thumbnails.begin(), thumbnails.end(),
                                           [](auto* a, auto* b) { return a->y() < b->y(); });
        EXPECT_EQ(CentreColor(top->ImageLabel()), QColor(Qt::yellow));
        std::vector<int> selected;
        QObject::connect(browser.get(), &BrowserContent::PageSelected, [&](int page) { selected.push_back(page); });
        Click(top->ImageLabel());
        EXPECT_EQ(selected, std::vector<int>{2});

        browser->SetRightToLeft(false);
        QApplication::processEvents();
        EXPECT_EQ(CaptionsTopDown(*browser), forward);
    }
}

TEST_F(BrowserContentTest, BordersTheShownPagesOnly) {
    auto browser = ShownBrowser();
    const auto thumbnails = Thumbnails(*browser);
    // The steps run on one browser, so each also checks that the borders of the step before are
    // gone. With second set, page and page + 1 are bordered: {1, true} marks indexes 1 and 2. {2,
    // true} has no following page and marks index 2 alone, and 5 lies past the end and marks
    // nothing.
    struct Step {
        int page;
        bool second;
        std::vector<bool> bordered;
    };
    const Step steps[] = {
        {0, false, {true, false, false}}, {0, true, {true, true, false}},  {1, true, {false, true, true}},
        {2, true, {false, false, true}},  {5, false, {false, false, false}},
        {1, false, {false, true, false}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.page << " " << step.second);
        browser->SelectPage(step.page, step.second);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(thumbnails[i]->styleSheet(), step.bordered[i] ? QString(Border) : QString()) << i;
    }

    // The border is really painted.
    browser->SelectPage(0, false);
    // A style sheet can be set without its border being drawn, so pixels are read too. The border
    // is 3 wide, so (1, 1) lies within its corner and (1, height / 2) within its left side.
    // QColor("green") is the named colour of the style sheet, which is darker than Qt::green.
    const QImage painted = thumbnails[0]->grab().toImage();
    EXPECT_EQ(painted.pixelColor(1, 1), QColor("green"));
    EXPECT_EQ(painted.pixelColor(1, painted.height() / 2), QColor("green"));
    EXPECT_NE(thumbnails[1]->grab().toImage().pixelColor(1, 1), QColor("green"));
}

TEST_F(BrowserContentTest, KeepsTheSelectionScrolledIntoView) {
    // Twelve thumbnails of 150 need at least 1800 pixels of height and the browser is 300 high, so
    // at most two fit at once. The names run from p10 to p21, all with two digits, so sorting them
    // as text keeps the page order.
    std::vector<ColorPage> pages;
    for (int i = 0; i < 12; ++i)
        pages.push_back({"p" + std::to_string(10 + i) + ".png", 20, 30, Qt::gray});
    TestSupport::WriteColorComic(_path, pages);
    auto browser = ShownBrowser();
    const auto thumbnails = Thumbnails(*browser);
    ASSERT_EQ(thumbnails.size(), 12u);
    // Down to the last page, back up to the first, then down to the middle, so scrolling is needed
    // in both directions.
    for (int page : {11, 0, 6}) {
        SCOPED_TRACE(page);
        browser->SelectPage(page, true);
        // The visible part in the coordinates of the inner widget, which the labels' geometry uses
        // too: its top is the scroll bar's value. contains() asks for the whole thumbnail, not
        // just an overlap.
        const QRect visible(QPoint(0, browser->verticalScrollBar()->value()), browser->viewport()->size());
        EXPECT_TRUE(visible.contains(thumbnails[page]->geometry()));
    }
}

TEST_F(BrowserContentTest, NewThumbnailSizeReadsEveryThumbnailAgain) {
    auto browser = ShownBrowser();
    browser->SelectPage(1, false);
    // The open comic keeps its archive, so a new size is seen by the reads it queues.
    Velloran::ComicState::State().SetThumbnailSize(150);
    EXPECT_EQ(browser->PendingThumbnails(), 0) << "the same size reads nothing";

    // The change acts within the call, before an event is processed: the width is already 200 + 40
    // = 240 and all three reads are queued.
    Velloran::ComicState::State().SetThumbnailSize(200);
    EXPECT_EQ(browser->minimumWidth(), 240);
    EXPECT_EQ(browser->maximumWidth(), 240);
    EXPECT_EQ(browser->PendingThumbnails(), 3);
    // Taken before the reads end. They must fill these same labels, since replacing them would
    // leave the pointers dangling.
    const auto thumbnails = Thumbnails(*browser);
    ASSERT_TRUE(ProcessEventsUntil([&] { return browser->PendingThumbnails() == 0; }));
    const QColor colors[] = {Qt::blue, Qt::red, Qt::yellow};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(thumbnails[i]->size(), QSize(200, 200));
        EXPECT_EQ(thumbnails[i]->Text(), std::to_string(i + 1));
        EXPECT_EQ(CentreColor(thumbnails[i]->ImageLabel()), colors[i]);
    }
    // The page selected before the change keeps its border through it.
    EXPECT_EQ(thumbnails[1]->styleSheet(), QString(Border));
}

TEST_F(BrowserContentTest, ThumbnailSizeBeforeTheFirstShowOnlyResizes) {
    BrowserContent browser(nullptr);
    browser.SetComic(_path.c_str());
    // With no list built yet, only the fixed width follows: 300 + 40 = 340. The labels made later
    // by LoadComic take the size in force by then.
    Velloran::ComicState::State().SetThumbnailSize(300);
    EXPECT_EQ(browser.maximumWidth(), 340);
    EXPECT_TRUE(Thumbnails(browser).empty());
    EXPECT_EQ(browser.PendingThumbnails(), 0);
    // Called directly, because this browser is never shown.
    browser.LoadComic();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Thumbnails(browser).size() == 3u; }));
    EXPECT_EQ(Thumbnails(browser)[0]->size(), QSize(300, 300));
}

TEST_F(BrowserContentTest, FollowsTheBackgroundColourWithAReadableCaption) {
    // Set before the browser exists, so the first check covers the colour taken over at the start,
    // and the loop below the changes made while it is shown.
    Velloran::ComicState::State().SetBackgroundColor("#FFFFFF");
    auto browser = ShownBrowser();
    EXPECT_EQ(browser->widget()->styleSheet(), "background-color: #FFFFFF; color: #000000");

    struct Case {
        const char* background;
        QColor caption;
    };
    for (const Case& c : {Case{"#000080", Qt::black}, Case{"#202020", Qt::white}, Case{"#E0E0E0", Qt::black}}) {
        SCOPED_TRACE(c.background);
        Velloran::ComicState::State().SetBackgroundColor(c.background);
        // QColor::name() gives lower case letters and the style sheet has capitals, so "#ffffff"
        // is raised to "#FFFFFF" before the comparison.
        EXPECT_EQ(browser->widget()->styleSheet(), QString("background-color: %1; color: %2")
                                                       .arg(c.background, c.caption.name().toUpper()));
        QLabel* caption = Thumbnails(*browser)[0]->NameLabel();
        EXPECT_EQ(caption->palette().color(QPalette::WindowText), c.caption);
        EXPECT_EQ(caption->grab().toImage().pixelColor(0, 0), QColor(c.background));
    }
}

TEST_F(BrowserContentTest, ComicThatCannotBeOpenedStaysEmpty) {
    for (const std::string& path : {_dir.File("missing.cbz"), _dir.File("notes.txt"), std::string()}) {
        BrowserContent browser(nullptr);
        browser.SetComic(path.c_str());
        browser.show();
        browser.LoadComic();
        // The condition is never true, so this just runs the event loop until its time is up,
        // giving a wrongly started read the chance to show. The result is ignored because running
        // out of time is expected.
        ProcessEventsUntil([] { return false; }, 300);
        EXPECT_TRUE(Thumbnails(browser).empty());
        // Selecting a page when there are no labels must neither crash nor queue a read.
        browser.SelectPage(0, true);
        EXPECT_EQ(browser.PendingThumbnails(), 0);
    }
}

TEST_F(BrowserContentTest, FailedThumbnailKeepsItsTextAndTheRestStillLoad) {
    // The middle entry has the name of a page but no image data, so it still counts as a page and
    // gets a label; only its picture fails.
    TestSupport::WriteZip(_path, {{"p01.png", TestSupport::ToStdString(TestSupport::MakeImageBytes(300, 600, Qt::blue))},
                                  {"p02.png", "damaged"},
                                  {"p03.png", TestSupport::ToStdString(TestSupport::MakeImageBytes(600, 300, Qt::yellow))}});
    BrowserContent browser(nullptr);
    browser.SetComic(_path.c_str());
    browser.LoadComic();
    // Loaded would stay false here, since the damaged page never gets a pixmap. The number of
    // labels is asked for too, because nothing is pending before they are built.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Thumbnails(browser).size() == 3u && browser.PendingThumbnails() == 0; }));
    const auto thumbnails = Thumbnails(browser);
    EXPECT_FALSE(thumbnails[2]->ImageLabel()->pixmap().isNull());
    EXPECT_EQ(thumbnails[1]->ImageLabel()->text(), "No Image");
    EXPECT_TRUE(thumbnails[1]->ImageLabel()->pixmap().isNull());
}

// Closing a tab while its thumbnails load: the running reader outlives the
// browser until its thread ends, then goes away with its undelivered image.
TEST_F(BrowserContentTest, DestroyedWhileReadingLeavesNothingBehind) {
    // Large pages take longer to read than the fixture's small ones, which makes it likely that a
    // read is still running when the browser is destroyed.
    TestSupport::WriteColorComic(_path, {{"p1.png", 1600, 1600, Qt::gray}, {"p2.png", 1600, 1600, Qt::gray}});
    auto browser = std::make_unique<BrowserContent>(nullptr);
    browser->SetComic(_path.c_str());
    browser->LoadComic();
    ProcessEventsUntil([&] { return browser->PendingThumbnails() > 0; });
    browser.reset();
    // Runs the event loop for a while with the browser gone, so that a thumbnail finished late is
    // delivered now, if at all.
    ProcessEventsUntil([] { return false; }, 1000);
    // A later state change reaches no destroyed browser.
    Velloran::ComicState::State().SetThumbnailSize(222);
    Velloran::ComicState::State().SetBackgroundColor("#123456");
}

// Quitting right after closing such a tab: the application waits for the reader
// on its way out (the sanitizer build reports a leak or a crash otherwise).
TEST_F(BrowserContentTest, QuitWhileAClosedBrowserStillReads) {
    TestSupport::WriteColorComic(_path, {{"p1.png", 1600, 1600, Qt::gray}});
    auto browser = std::make_unique<BrowserContent>(nullptr);
    browser->SetComic(_path.c_str());
    browser->LoadComic();
    ProcessEventsUntil([&] { return browser->PendingThumbnails() > 0; });
    // Unlike in the test above, no events are processed after this, so the reader may still be at
    // work when the test ends.
    browser.reset();
}

} // namespace
