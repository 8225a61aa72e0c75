// An open comic is listed once and read by page index: through the window, a comic is
// listed once however much of it is read, and entries sharing a name are all pages.
#include "document/ComicDocument.h"
#include "ComicFile.h"
#include "EncryptedComicException.h"
#include "MainWindowTesting.h"

#include <QFile>
#include <QGraphicsView>

#include <gtest/gtest.h>

#include <atomic>

using namespace MainWindowTesting;

namespace {

QColor ShownCentre(ComicViewWidget& comic) {
    const QImage shown = TestSupport::GrabViewport(*comic.findChild<ComicView*>());
    return shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

// A comic kind whose listings are counted: it stands in for the PDF maker, the one a
// test may register, and serves three solid pages.
std::atomic<int> listings{0};

class CountedComic : public Velloran::ComicFile {
public:
    explicit CountedComic(const std::string& path) : ComicFile(path) {}
    static Velloran::ComicFile* Make(const std::string& path) { return new CountedComic(path); }
    std::vector<std::string> GetFileList() const override {
        ++listings;
        return {"a.png", "b.png", "c.png"};
    }
    void ReadFile(const char* name, Velloran::VByteArray& out) const override {
        const QByteArray bytes = TestSupport::MakeImageBytes(40, 60, name[0] == 'a' ? Qt::red : Qt::blue);
        out.Clear();
        out.Append(bytes.constData(), static_cast<long>(bytes.size()));
    }
};

class ComicDocumentTest : public ::testing::Test {
protected:
    // The comic opened through the shown window, once it shows a page; null if it did not open.
    static ComicViewWidget* OpenInWindow(MainWindow& window, const std::string& path) {
        window.resize(800, 600);
        window.show();
        Launch(window, path);
        return window.SelectedComicWidget();
    }

    TestSupport::TempDir _folder;
};

TEST_F(ComicDocumentTest, EntriesOfTheSameNameAreEachTheirOwnPageInTheWindow) {
    // Two folders flattened by a careless archiver: both pages are called page.png.
    const std::string path = _folder.File("twins.cbz");
    TestSupport::WriteZip(path, {{"page.png", TestSupport::ToStdString(TestSupport::MakeImageBytes(40, 60, Qt::red))},
                                 {"page.png", TestSupport::ToStdString(TestSupport::MakeImageBytes(40, 60, Qt::blue))}});
    MainWindow window;
    ComicViewWidget* comic = OpenInWindow(window, path);
    ASSERT_NE(comic, nullptr);
    ASSERT_EQ(comic->Session().NumberOfPages(), 2);
    EXPECT_EQ(ShownCentre(*comic), QColor(Qt::red));
    comic->Session().PageForward();
    ASSERT_EQ(comic->Session().CurrentPage(), 1);
    ASSERT_TRUE(TestSupport::WaitSettled(*comic->findChild<ComicView*>()));
    EXPECT_EQ(ShownCentre(*comic), QColor(Qt::blue));
}

TEST_F(ComicDocumentTest, AComicIsListedOncePerOpenHoweverMuchOfItIsRead) {
    Velloran::ComicFile::RegisterMaker(Velloran::ComicFile::ComicFileTypePdf, &CountedComic::Make);
    const std::string path = _folder.File("counted.pdf");
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n% not read: the maker serves the pages\n");
    }
    listings = 0;
    MainWindow window;
    ComicViewWidget* comic = OpenInWindow(window, path);
    ASSERT_NE(comic, nullptr);
    ASSERT_EQ(comic->Session().NumberOfPages(), 3);
    // Reading on, to the end, and opening the thumbnail column read pages, never the list.
    comic->Session().PageForward();
    comic->Session().LastPage();
    comic->findChild<QAbstractButton*>("toolButtonBrowser")->click();
    ASSERT_TRUE(TestSupport::WaitSettled(*comic->findChild<ComicView*>()));
    EXPECT_EQ(ShownCentre(*comic), QColor(Qt::blue));
    EXPECT_EQ(listings, 1);

    // Closing and opening again lists it again, once.
    window.findChild<QAction*>("action_CloseTab")->trigger();
    Launch(window, path);
    EXPECT_EQ(listings, 2);
}

TEST_F(ComicDocumentTest, DocumentsRefuseWhatCannotBeListedAndKeepTheirPageNames) {
    const std::string path = MakeComic(_folder, "three.cbz", 3);
    const auto document = ComicDocument::Open(path, Velloran::PageOrderNatural);
    ASSERT_EQ(document->PageCount(), 3);
    EXPECT_EQ(document->PageName(2), "page102.png");
    EXPECT_EQ(document->PageName(3), "");
    Velloran::VByteArray bytes;
    EXPECT_ANY_THROW(document->ReadPage(3, bytes));
    document->ReadPage(1, bytes);
    EXPECT_GT(bytes.Size(), 0);

    const std::string text = _folder.File("plain.cbz");
    QFile file(QString::fromStdString(text));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no archive");
    file.close();
    EXPECT_ANY_THROW(ComicDocument::Open(text, Velloran::PageOrderNatural));
}

} // namespace
