/*
 * Checks the column of page thumbnails: what it lists, when it reads images, how it marks, scrolls
 * and paints, and what happens when it goes away during a read. The tests write a small comic
 * archive, give the browser its settings and a comic or a loader, show it, and run the event loop
 * until the thumbnails have arrived. Reading starts with the first show, so results are awaited
 * and not expected at once. Expectations are taken from the model's roles and from pixels of the
 * grabbed viewport, and size and colour changes reach the browser through the shared settings
 * object.
 */
#include "reading/PageBrowserView.h"

#include "ReaderOptions.h"
#include "common/ReaderSettings.h"
#include "reading/PageLoader.h"
#include "reading/PageThumbnailDelegate.h"
#include "reading/PageThumbnailModel.h"

#include "EventLoopWait.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "TestImages.h"
#include "WidgetClick.h"

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

using TestSupport::ColorPage;
using TestSupport::ProcessEventsUntil;

namespace {

QModelIndex Row(const PageBrowserView& browser, int row) { return browser.Model()->index(row); }

QPixmap Thumbnail(const PageBrowserView& browser, int row) {
    // Without a stored picture the variant converts to a null pixmap, which the tests take as "not
    // read yet or failed".
    return Row(browser, row).data(Qt::DecorationRole).value<QPixmap>();
}

QColor CentreColor(const PageBrowserView& browser, int row) {
    const QImage image = Thumbnail(browser, row).toImage();
    // A null image gives an invalid colour, which equals none of the expected ones, so a missing
    // thumbnail fails the comparison.
    return image.isNull() ? QColor() : image.pixelColor(image.rect().center());
}

// Captions from the top of the column down.
std::vector<QString> Captions(const PageBrowserView& browser) {
    std::vector<QString> captions;
    for (int row = 0; row < browser.Model()->rowCount(); ++row)
        captions.push_back(Row(browser, row).data(Qt::DisplayRole).toString());
    return captions;
}

// Clicks the middle of a row as a reader would.
void ClickRow(PageBrowserView& browser, int row) {
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
    // browser itself. The row has to be scrolled into view.
    TestSupport::Click(browser.viewport(), browser.visualRect(Row(browser, row)).center());
}

// The first and last rows with a pixel in the viewport.
std::pair<int, int> VisibleRows(const PageBrowserView& browser) {
    const int x = browser.viewport()->width() / 2;
    const int height = browser.viewport()->height();
    int first = -1, last = -1;
    // Tries the middle column pixel by pixel, downwards for the first row and then upwards for the
    // last. Where there is no row indexAt gives an invalid index with row -1, so the search goes
    // on, and an empty view ends as {-1, -1}.
    for (int y = 0; y < height && first < 0; ++y)
        first = browser.indexAt(QPoint(x, y)).row();
    for (int y = height - 1; y >= 0 && last < 0; --y)
        last = browser.indexAt(QPoint(x, y)).row();
    return {first, last};
}

class PageBrowserViewTest : public ::testing::Test {
protected:
    ReaderSettings _settings;

    PageBrowserViewTest() {
        // Size and background are fixed here because the tests calculate with them: a size of 150
        // makes rows 150 tall and a column 190 wide, that is the size plus 40.
        _settings.SetThumbnailSize(150);
        _settings.SetBackgroundColor(QColor("#000000"));
        _path = _dir.File("comic.cbz");
        WriteComic(_path, Qt::red);
    }

    // Three tall pages; the second one always has the given colour.
    void WriteComic(const std::string& path, QColor second) {
        TestSupport::WriteColorComic(path, {{"p01.png", 300, 600, Qt::blue},
                                            {"p02.png", 300, 600, second},
                                            {"p03.png", 600, 300, Qt::yellow}});
    }

    // A browser shown with its thumbnails read.
    std::unique_ptr<PageBrowserView> ShownBrowser(int height = 600) {
        auto browser = std::make_unique<PageBrowserView>(nullptr);
        browser->SetSettings(_settings);
        browser->SetComic(_path.c_str());
        browser->resize(190, height);
        browser->show();
        // The wait is checked with EXPECT because the function returns a value. After a timeout
        // the browser is returned all the same and the test goes on with what was read.
        EXPECT_TRUE(ProcessEventsUntil([&] { return Loaded(*browser); }));
        return browser;
    }

    // Every row has its thumbnail (or its failure) and nothing is pending.
    static bool Loaded(const PageBrowserView& browser) {
        const int rows = browser.Model()->rowCount();
        // An empty list counts as not loaded: before the pages are listed nothing is pending
        // either, and the wait would end at once.
        if (rows == 0 || browser.PendingThumbnails() != 0)
            return false;
        // A failed page counts as finished, since its pixmap stays null for good and waiting for
        // it would only run into the time limit.
        for (int row = 0; row < rows; ++row)
            if (Thumbnail(browser, row).isNull() && !Row(browser, row).data(PageThumbnailModel::FailedRole).toBool())
                return false;
        return true;
    }

    TestSupport::TempDir _dir;
    std::string _path;
};

TEST_F(PageBrowserViewTest, ListsEveryPageWithItsNumberAndReportsClicks) {
    auto browser = ShownBrowser();
    ASSERT_EQ(browser->Model()->rowCount(), 3);
    const char* files[] = {"p01.png", "p02.png", "p03.png"};
    const QColor colors[] = {Qt::blue, Qt::red, Qt::yellow};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Row(*browser, i).data(Qt::DisplayRole).toString(), QString::number(i + 1));
        // Captions count from 1 while PageRole, and the page sent with PageSelected, count from 0.
        EXPECT_EQ(Row(*browser, i).data(PageThumbnailModel::PageRole).toInt(), i);
        EXPECT_EQ(Row(*browser, i).data(PageThumbnailModel::FileRole).toString(), files[i]);
        EXPECT_EQ(browser->visualRect(Row(*browser, i)).height(), 150);
        EXPECT_EQ(CentreColor(*browser, i), colors[i]);
    }
    EXPECT_EQ(browser->minimumWidth(), 190);
    EXPECT_EQ(browser->maximumWidth(), 190);

    // The thumbnail and its caption are painted in the row.
    const QImage painted = browser->viewport()->grab().toImage();
    const QRect second = browser->visualRect(Row(*browser, 1));
    // 60 pixels below the top of a row 150 tall is well inside the picture and above the caption
    // at the bottom.
    EXPECT_EQ(painted.pixelColor(second.center().x(), second.top() + 60), QColor(Qt::red));

    std::vector<int> selected;
    QObject::connect(browser.get(), &PageBrowserView::PageSelected, [&](int page) { selected.push_back(page); });
    ClickRow(*browser, 1);
    const QRect caption = browser->visualRect(Row(*browser, 1));
    // A click on the caption has to select the page just like one on the picture, hence the second
    // 1 in the expected list.
    TestSupport::Click(browser->viewport(), QPoint(caption.center().x(), caption.bottom() - 5));
    ClickRow(*browser, 2);
    EXPECT_EQ(selected, (std::vector<int>{1, 1, 2}));
    EXPECT_FALSE(browser->hasFocus()) << "the keys stay with the page view";

    // Shown again: nothing is read again.
    browser->hide();
    browser->show();
    // Neither showing again nor an explicit LoadComic may start a new read, and the thumbnails
    // read before have to be still there.
    browser->LoadComic();
    QApplication::processEvents();
    EXPECT_EQ(browser->PendingThumbnails(), 0);
    EXPECT_EQ(CentreColor(*browser, 0), QColor(Qt::blue));
}

// Right to left the column runs from the last page down to the first, set before
// the list is built or after; a click still names the page clicked.
TEST_F(PageBrowserViewTest, RightToLeftListsThePagesReversedAndClicksKeepTheirPage) {
    const std::vector<QString> forward{"1", "2", "3"};
    const std::vector<QString> reversed{"3", "2", "1"};
    for (const bool beforeShowing : {true, false}) {
        SCOPED_TRACE(beforeShowing ? "set before the first show" : "switched while shown");
        // ShownBrowser is not used here because in the first round the direction has to be set
        // before the show.
        auto browser = std::make_unique<PageBrowserView>(nullptr);
        browser->SetSettings(_settings);
        browser->SetComic(_path.c_str());
        browser->resize(190, 600);
        if (beforeShowing)
            browser->SetRightToLeft(true);
        browser->show();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Loaded(*browser); }));
        if (!beforeShowing) {
            EXPECT_EQ(Captions(*browser), forward);
            browser->SetRightToLeft(true);
        }
        QApplication::processEvents();
        ASSERT_EQ(Captions(*browser), reversed);
        EXPECT_EQ(CentreColor(*browser, 0), QColor(Qt::yellow)) << "the thumbnails move with their pages";
        EXPECT_EQ(browser->PendingThumbnails(), 0) << "nothing is read again";

        std::vector<int> selected;
        QObject::connect(browser.get(), &PageBrowserView::PageSelected, [&](int page) { selected.push_back(page); });
        ClickRow(*browser, 0);
        // Row 0 now holds the last page, so the click has to report page 2: the signal names the
        // page and not the row.
        EXPECT_EQ(selected, std::vector<int>{2});

        browser->SetRightToLeft(false);
        QApplication::processEvents();
        EXPECT_EQ(Captions(*browser), forward);
    }
}

TEST_F(PageBrowserViewTest, BordersTheShownPagesOnly) {
    auto browser = ShownBrowser();
    struct Step {
        int page;
        bool second;
        std::vector<bool> bordered;
    };
    // With the second flag the following page is bordered too, if there is one: page 1 marks rows
    // 1 and 2, while page 2 marks only itself. Page 5 does not exist and clears all borders, and
    // the last step shows that the marking recovers from that.
    const Step steps[] = {
        {0, false, {true, false, false}}, {0, true, {true, true, false}},  {1, true, {false, true, true}},
        {2, true, {false, false, true}},  {5, false, {false, false, false}},
        {1, false, {false, true, false}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.page << " " << step.second);
        browser->SelectPage(step.page, step.second);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Row(*browser, i).data(PageThumbnailModel::SelectedRole).toBool(), step.bordered[i]) << i;
    }

    // The border is really painted, round the square of the thumbnail.
    browser->SelectPage(0, false);
    const QImage painted = browser->viewport()->grab().toImage();
    const QRect first = browser->visualRect(Row(*browser, 0));
    // The square of 150 pixels is centred in the row, so half of the remaining width lies to its
    // left. One pixel further in has to be border.
    const int left = first.left() + (first.width() - 150) / 2;
    EXPECT_EQ(painted.pixelColor(first.center().x(), first.top() + 1), QColor("green"));
    EXPECT_EQ(painted.pixelColor(left + 1, first.center().y()), QColor("green"));
    const QRect second = browser->visualRect(Row(*browser, 1));
    // The same spot in the next row must not be green, so the border belongs to the selected page
    // alone.
    EXPECT_NE(painted.pixelColor(second.center().x(), second.top() + 1), QColor("green"));
}

TEST_F(PageBrowserViewTest, KeepsTheSelectionScrolledIntoView) {
    std::vector<ColorPage> pages;
    // Names from p10 to p21 have equal length, so sorting by name and sorting by number give the
    // same order, and row numbers match the loop.
    for (int i = 0; i < 12; ++i)
        pages.push_back({"p" + std::to_string(10 + i) + ".png", 20, 30, Qt::gray});
    TestSupport::WriteColorComic(_path, pages);
    PageBrowserView browser(nullptr);
    browser.SetSettings(_settings);
    browser.SetComic(_path.c_str());
    browser.resize(190, 300);
    browser.show();
    // Only the list is awaited, not the thumbnails: 12 rows of 150 pixels are far taller than the
    // 300 pixel view, and rows away from it need not be read yet.
    ASSERT_TRUE(ProcessEventsUntil([&] { return browser.Model()->rowCount() == 12; }));
    // Goes to the end, back to the start and then to the middle, so the view has to scroll in both
    // directions.
    for (int page : {11, 0, 6}) {
        SCOPED_TRACE(page);
        browser.SelectPage(page, true);
        EXPECT_TRUE(browser.viewport()->rect().contains(browser.visualRect(Row(browser, page))));
        // The rows scrolled to are read.
        EXPECT_TRUE(ProcessEventsUntil([&] { return !Thumbnail(browser, page).isNull(); }));
    }
}

TEST_F(PageBrowserViewTest, NewThumbnailSizeReadsTheThumbnailsAgain) {
    auto browser = ShownBrowser();
    browser->SelectPage(1, false);
    _settings.SetThumbnailSize(150);
    // Checked without running the event loop, so a read started by the setter would still be
    // counted as pending.
    EXPECT_EQ(browser->PendingThumbnails(), 0) << "the same size reads nothing";

    _settings.SetThumbnailSize(200);
    const auto* delegate = qobject_cast<const PageThumbnailDelegate*>(browser->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(browser->minimumWidth(), 240);
    EXPECT_EQ(browser->maximumWidth(), 240);
    // The old thumbnails no longer fit the new size, so all three pages are queued before the
    // setter returns.
    EXPECT_EQ(browser->PendingThumbnails(), 3);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Loaded(*browser); }));
    const QColor colors[] = {Qt::blue, Qt::red, Qt::yellow};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRect row = browser->visualRect(Row(*browser, i));
        EXPECT_EQ(row.height(), 200);
        // Read at the size the row draws it: it fills the picture area one way, so it is
        // painted without resampling.
        const QRect area = delegate->ImageRect(row, browser->fontMetrics());
        const QSize read = Thumbnail(*browser, i).size();
        // The picture area has to be taller than a whole row was before, so it really grew with
        // the setting.
        EXPECT_GT(area.height(), 150);
        EXPECT_TRUE(read.width() == area.width() || read.height() == area.height()) << read.width() << "x" << read.height();
        // expandedTo takes the larger width and the larger height of the two sizes. The result
        // equals the area only if the thumbnail exceeds it in neither direction.
        EXPECT_TRUE(area.size().expandedTo(read) == area.size());
        EXPECT_EQ(CentreColor(*browser, i), colors[i]);
    }
    // Page 1 was selected before the size changed, and reading again must not lose that.
    EXPECT_TRUE(Row(*browser, 1).data(PageThumbnailModel::SelectedRole).toBool());
}

TEST_F(PageBrowserViewTest, NothingIsReadBeforeTheFirstShow) {
    PageBrowserView browser(nullptr);
    browser.SetSettings(_settings);
    browser.SetComic(_path.c_str());
    _settings.SetThumbnailSize(300);
    // The column takes its new width of 300 + 40 even while hidden; only the reading waits for the
    // show.
    EXPECT_EQ(browser.maximumWidth(), 340);
    // The condition never becomes true, so the event loop runs for the whole time given, and a
    // read started too early would have its chance to show.
    ProcessEventsUntil([] { return false; }, 200);
    EXPECT_EQ(browser.Model()->rowCount(), 0);
    EXPECT_EQ(browser.PendingThumbnails(), 0);
    browser.resize(340, 900);
    browser.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Loaded(browser); }));
    // The size set before the show is the one used, 300 and not the 150 of the fixture.
    EXPECT_EQ(browser.visualRect(Row(browser, 0)).height(), 300);
}

TEST_F(PageBrowserViewTest, FollowsTheBackgroundColourWithAReadableCaption) {
    struct Case {
        const char* background;
        QColor caption;
    };
    _settings.SetBackgroundColor(QColor("#FFFFFF"));
    auto browser = ShownBrowser();
    for (const Case& c : {Case{"#FFFFFF", Qt::black}, Case{"#000080", Qt::black}, Case{"#202020", Qt::white},
                          Case{"#E0E0E0", Qt::black}}) {
        SCOPED_TRACE(c.background);
        // The browser is already shown, so the colour has to reach both its palette and its next
        // painting through the settings' signal.
        _settings.SetBackgroundColor(QColor(c.background));
        EXPECT_EQ(browser->palette().color(QPalette::Text), c.caption);
        const QImage painted = browser->viewport()->grab().toImage();
        // Below the last row the column is bare background.
        EXPECT_EQ(painted.pixelColor(5, painted.height() - 5), QColor(c.background));
        // The caption is drawn in its colour somewhere in the bottom of the first row.
        const QRect row = browser->visualRect(Row(*browser, 0));
        bool captionDrawn = false;
        // The position of the letters depends on the font, so the lowest 30 lines of the row are
        // searched for one pixel of exactly the caption colour. Smoothed edges of the letters do
        // not match and are passed over.
        for (int y = row.bottom() - 30; y < row.bottom() && !captionDrawn; ++y)
            for (int x = row.left(); x < row.right() && !captionDrawn; ++x)
                captionDrawn = painted.pixelColor(x, y) == c.caption;
        EXPECT_TRUE(captionDrawn || c.caption == QColor(c.background));
    }
}

TEST_F(PageBrowserViewTest, ComicThatCannotBeOpenedStaysEmpty) {
    // None of the three paths leads to a file: the fixture writes only comic.cbz, and the last
    // path is empty.
    for (const std::string& path : {_dir.File("missing.cbz"), _dir.File("notes.txt"), std::string()}) {
        PageBrowserView browser(nullptr);
        browser.SetSettings(_settings);
        browser.SetComic(path.c_str());
        browser.show();
        browser.LoadComic();
        ProcessEventsUntil([] { return false; }, 300);
        EXPECT_EQ(browser.Model()->rowCount(), 0);
        // Selecting a page in an empty list has to do nothing, and above all must not start a
        // read.
        browser.SelectPage(0, true);
        EXPECT_EQ(browser.PendingThumbnails(), 0);
    }
}

TEST_F(PageBrowserViewTest, FailedThumbnailKeepsItsTextAndTheRestStillLoad) {
    // Replaces the fixture's comic before the browser is built. The middle entry has an image
    // name, so it is listed as a page, but its bytes cannot be decoded.
    TestSupport::WriteZip(_path, {{"p01.png", TestSupport::ToStdString(TestSupport::MakeImageBytes(300, 600, Qt::blue))},
                                  {"p02.png", "damaged"},
                                  {"p03.png", TestSupport::ToStdString(TestSupport::MakeImageBytes(600, 300, Qt::yellow))}});
    auto browser = ShownBrowser();
    EXPECT_FALSE(Thumbnail(*browser, 2).isNull());
    EXPECT_TRUE(Thumbnail(*browser, 1).isNull());
    EXPECT_TRUE(Row(*browser, 1).data(PageThumbnailModel::FailedRole).toBool());
    EXPECT_FALSE(Row(*browser, 2).data(PageThumbnailModel::FailedRole).toBool());
}

// Twenty thousand pages: the list holds no widget per page, and only the rows near
// the view are read, wherever it is scrolled; the thumbnails kept stay bounded.
TEST_F(PageBrowserViewTest, HugeComicReadsOnlyTheRowsNearTheView) {
    const int pageCount = 20000;
    const std::string page = TestSupport::ToStdString(TestSupport::MakeImageBytes(4, 6, Qt::darkCyan));
    std::vector<TestSupport::ArchiveEntry> entries;
    for (int i = 0; i < pageCount; ++i) {
        char name[32];
        // Five digits with leading zeros, from p00000 to p19999, keep the names in page order.
        std::snprintf(name, sizeof name, "p%05d.png", i);
        entries.push_back({name, page});
    }
    TestSupport::WriteZip(_path, entries, false);

    // The test brings its own loader so that it can note each page whose thumbnail arrives. It is
    // declared before the browser and so destroyed after it.
    auto loader = std::make_unique<PageLoader>();
    loader->Open(_path, Velloran::PageOrderNatural);
    std::set<int> read;
    QObject::connect(loader.get(), &PageLoader::ThumbnailReady,
                     [&](int page, QSize, const QImage&) { read.insert(page); });
    PageBrowserView browser(nullptr);
    browser.SetSettings(_settings);
    browser.SetLoader(loader.get());
    browser.resize(190, 600);
    browser.show();
    // The budget is kept tiny so that thumbnails have to be dropped as the view moves on.
    browser.Model()->SetCacheBudget(1000);

    // Settled means that the list is complete, nothing is pending and each row in view has its
    // picture. The last part is needed because nothing is pending either before the reads for a
    // new position are queued.
    const auto settled = [&] {
        if (browser.Model()->rowCount() != pageCount || browser.PendingThumbnails() != 0)
            return false;
        const auto [first, last] = VisibleRows(browser);
        for (int row = first; row <= last; ++row)
            if (Thumbnail(browser, row).isNull())
                return false;
        return first >= 0;
    };
    ASSERT_TRUE(ProcessEventsUntil(settled));
    // One widget per page would make 20000 children, so a bound of 20 leaves room for the viewport
    // and scroll bars only.
    EXPECT_LT(browser.findChildren<QWidget*>().size(), 20);
    const auto [first, last] = VisibleRows(browser);
    const int shown = last - first + 1;
    EXPECT_GE(shown, 3);
    // Read: the rows shown and a margin of a few screens, nothing else.
    const int margin = std::max(8, shown);
    EXPECT_GE(static_cast<int>(read.size()), shown);
    EXPECT_LE(*read.rbegin(), last + margin);

    // Far down the list (by the scroll bar, as a reader drags it).
    read.clear();
    // Three quarters of 20000 pages is near row 15000, which clears the check for more than 10000.
    // As read was emptied before, its first and last elements now bound the rows read for this
    // place alone.
    browser.verticalScrollBar()->setValue(browser.verticalScrollBar()->maximum() * 3 / 4);
    ASSERT_TRUE(ProcessEventsUntil(settled));
    const auto [farFirst, farLast] = VisibleRows(browser);
    EXPECT_GT(farFirst, 10000);
    ASSERT_FALSE(read.empty());
    EXPECT_GE(*read.begin(), farFirst - std::max(8, farLast - farFirst + 1));
    EXPECT_LE(*read.rbegin(), farLast + std::max(8, farLast - farFirst + 1));
    // The first screen's thumbnails went to keep the cache in its budget; the near rows stay.
    EXPECT_LE(browser.Model()->CachedCount(), static_cast<int>(read.size()) + 8);
    EXPECT_FALSE(Thumbnail(browser, farFirst).isNull());

    // A selected page far away is scrolled to and read.
    browser.SelectPage(123, false);
    ASSERT_TRUE(ProcessEventsUntil(settled));
    EXPECT_TRUE(browser.viewport()->rect().contains(browser.visualRect(Row(browser, 123))));
    EXPECT_FALSE(Thumbnail(browser, 123).isNull());
}

// Closing a tab while its thumbnails load: the running reads outlive the browser and
// their results go nowhere.
TEST_F(PageBrowserViewTest, DestroyedWhileReadingLeavesNothingBehind) {
    // Large images make a read last long enough to be still running when the browser is destroyed.
    TestSupport::WriteColorComic(_path, {{"p1.png", 1600, 1600, Qt::gray}, {"p2.png", 1600, 1600, Qt::gray}});
    auto browser = std::make_unique<PageBrowserView>(nullptr);
    browser->SetSettings(_settings);
    browser->SetComic(_path.c_str());
    browser->show();
    // The result is not checked: should the reads finish before they are seen pending, the rest of
    // the test still holds.
    ProcessEventsUntil([&] { return browser->PendingThumbnails() > 0; });
    browser.reset();
    // Keeps the event loop running after the browser is gone, so that late results are delivered
    // now and would hit a receiver left connected.
    ProcessEventsUntil([] { return false; }, 1000);
    // A later state change reaches no destroyed browser.
    _settings.SetThumbnailSize(222);
    _settings.SetBackgroundColor(QColor("#123456"));
}

// Quitting right after closing such a tab (the sanitizer build reports a leak or a
// crash otherwise).
TEST_F(PageBrowserViewTest, QuitWhileAClosedBrowserStillReads) {
    TestSupport::WriteColorComic(_path, {{"p1.png", 1600, 1600, Qt::gray}});
    auto browser = std::make_unique<PageBrowserView>(nullptr);
    browser->SetSettings(_settings);
    browser->SetComic(_path.c_str());
    browser->show();
    ProcessEventsUntil([&] { return browser->PendingThumbnails() > 0; });
    // Unlike the test before, nothing is awaited here: the fixture and its folder go away while
    // the read may still be running.
    browser.reset();
}

} // namespace
