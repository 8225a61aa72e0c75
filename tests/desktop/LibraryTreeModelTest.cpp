#include "common/NativePath.h"
#include "libraries/FoldedNames.h"
#include "libraries/LibraryRows.h"
#include "libraries/LibraryScanBatch.h"
#include "libraries/LibraryTreeModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A folder or comic of a hand-made batch: its name, its parent's number and, for a
// comic, the search text.
struct Made {
    const char* name;
    std::int32_t parent;
    const char* folded = nullptr; // nullptr: a folder
};

LibraryScanBatch Batch(std::int32_t firstNode, std::initializer_list<Made> made) {
    LibraryScanBatch batch;
    batch.firstNode = firstNode;
    for (const Made& entry : made) {
        const QByteArray name(entry.name);
        if (entry.folded)
            batch.AddComic(entry.parent, "/shelf", name + ".cbz", name, entry.folded);
        else
            batch.AddNamedFolder(entry.parent, "/shelf/" + name, name);
    }
    return batch;
}

LibraryRows::NewComic Comic(const char* name, const char* folder = "/shelf/Vol 1") {
    LibraryRows::NewComic comic;
    comic.name = QString::fromUtf8(name);
    comic.fileName = QByteArray(name) + ".cbz";
    comic.folder = folder;
    return comic;
}

// One line per row, indented by depth, from the rows alone.
std::string Dump(const LibraryRows& rows, std::int32_t node = 0, int depth = 0) {
    std::string out = std::string(size_t(depth) * 2, ' ') + rows.Name(node).toStdString() + "\n";
    for (int row = 0; row < rows.ChildCount(node); ++row) {
        const std::int32_t child = rows.Child(node, row);
        // Every row knows where it stands, both ways.
        EXPECT_EQ(row, rows.RowOf(child)) << rows.Name(child).toStdString();
        EXPECT_EQ(node, rows.ParentOf(child)) << rows.Name(child).toStdString();
        out += Dump(rows, child, depth + 1);
    }
    return out;
}

// The same through the model, as a view sees it.
std::string Dump(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex(), int depth = 0) {
    std::string out;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        out += std::string(size_t(depth) * 2, ' ') + index.data().toString().toStdString() + "\n";
        out += Dump(model, index, depth + 1);
    }
    return out;
}

// Two batches in the order a walk sends them: the second adds to a folder of the
// first and to the library, and brings a folder of its own.
LibraryScanBatch FirstBatch() { return Batch(1, {{"Heroes", 0}, {"Batman 1", 1, "batman 1"}}); }
LibraryScanBatch SecondBatch() {
    return Batch(3, {{"Batman 2", 1, "batman 2"},
                     {"Vol 1", 0},
                     {"Saga 1", 4, "saga 1"},
                     {"Saga 2", 4, "saga 2"},
                     {"Loose", 0, "loose"}});
}

void Fill(LibraryRows& rows) {
    for (LibraryScanBatch batch : {FirstBatch(), SecondBatch()})
        for (const auto& attachment : rows.Take(batch))
            rows.Attach(attachment);
}

const char* const Filled = "Shelf\n"
                           "  Heroes\n"
                           "    Batman 1\n"
                           "    Batman 2\n"
                           "  Vol 1\n"
                           "    Saga 1\n"
                           "    Saga 2\n"
                           "  Loose\n";

} // namespace

TEST(LibraryRowsTest, BatchesJoinTheirParentsAndOnlyRowsTheViewMayShowAreAnnounced) {
    LibraryRows rows("Shelf");
    LibraryScanBatch first = FirstBatch();
    const auto firstAttachments = rows.Take(first);
    // "Batman 1" lies in a folder new in the batch: in it already, not announced.
    ASSERT_EQ(1u, firstAttachments.size());
    EXPECT_EQ(0, firstAttachments[0].parent);
    EXPECT_EQ((std::vector<std::int32_t>{1}), firstAttachments[0].children);
    EXPECT_EQ(1, rows.ChildCount(1));
    EXPECT_EQ(0, rows.ChildCount(0)); // not under the library until the model announces it
    rows.Attach(firstAttachments[0]);

    LibraryScanBatch next = SecondBatch();
    const auto attachments = rows.Take(next);
    ASSERT_EQ(2u, attachments.size());
    EXPECT_EQ(1, attachments[0].parent);
    EXPECT_EQ((std::vector<std::int32_t>{3}), attachments[0].children);
    EXPECT_EQ(0, attachments[1].parent);
    EXPECT_EQ((std::vector<std::int32_t>{4, 7}), attachments[1].children);
    EXPECT_EQ(2, rows.ChildCount(4));
    for (const auto& attachment : attachments)
        rows.Attach(attachment);

    EXPECT_EQ(Filled, Dump(rows));
    EXPECT_EQ(4, rows.FolderAt("/shelf/Vol 1"));
    EXPECT_EQ(-1, rows.FolderAt("/nowhere"));
    // The comics in the scan's order, each with its own search text.
    ASSERT_EQ(5u, rows.Comics().size());
    for (size_t i = 0; i < rows.Comics().size(); ++i)
        EXPECT_EQ(rows.Name(rows.Comics()[i]).toCaseFolded(), QString::fromUtf8(rows.Folded()[i]));
}

TEST(LibraryRowsTest, MatchesPutTheLibrarysOwnComicsFirstThenTheOthersInScanOrder) {
    LibraryRows rows("Shelf");
    Fill(rows);
    const struct {
        const char* folded;
        std::vector<const char*> names;
    } cases[] = {
        {"a", {"Batman 1", "Batman 2", "Saga 1", "Saga 2"}},
        {"o", {"Loose"}},
        {"2", {"Batman 2", "Saga 2"}},
        {"", {"Loose", "Batman 1", "Batman 2", "Saga 1", "Saga 2"}},
        {"batman 3", {}},
    };
    for (const auto& search : cases) {
        SCOPED_TRACE(search.folded);
        std::vector<std::string> found;
        for (const std::int32_t match : rows.Matches(QString::fromUtf8(search.folded)))
            found.push_back(rows.Name(match).toStdString());
        EXPECT_EQ(std::vector<std::string>(search.names.begin(), search.names.end()), found);
    }
}

TEST(LibraryRowsTest, AFilterShowsTheMatchesFlatAndClearingItBringsTheFoldersBack) {
    LibraryRows rows("Shelf");
    Fill(rows);
    const std::string whole = Dump(rows);
    rows.SetFilter(rows.Matches(u"2"));
    EXPECT_EQ("Shelf\n  Batman 2\n  Saga 2\n", Dump(rows));
    rows.SetFilter(rows.Matches(u"saga"));
    EXPECT_EQ("Shelf\n  Saga 1\n  Saga 2\n", Dump(rows));
    rows.ClearFilter();
    EXPECT_EQ(whole, Dump(rows));
}

TEST(LibraryRowsTest, ComicsPutInOrTakenOutKeepRowsScanOrderAndSearchTextInStep) {
    LibraryRows rows("Shelf");
    Fill(rows);
    // After the folder's subfolders, in file name order; at the end when last.
    EXPECT_EQ(1, rows.PlaceFor(4, "Saga 15.cbz"));
    rows.InsertComic(4, rows.PlaceFor(4, "Saga 15.cbz"), Comic("Saga 15"), u"saga 15");
    rows.InsertComic(4, rows.PlaceFor(4, "Saga 3.cbz"), Comic("Saga 3"), u"saga 3");
    EXPECT_EQ(2, rows.PlaceFor(0, "Aardvark.cbz")); // after the folders
    const std::int32_t aardvark = rows.InsertComic(0, rows.PlaceFor(0, "Aardvark.cbz"), Comic("Aardvark", "/shelf"), u"aardvark");
    // A comic put into a folder lies there.
    EXPECT_EQ("/shelf/Aardvark.cbz", rows.Path(aardvark));
    EXPECT_EQ("/shelf/Vol 1/Saga 3.cbz", rows.Path(rows.Child(4, 3)));
    rows.RemoveChild(1, 0); // Batman 1
    EXPECT_EQ("Shelf\n"
              "  Heroes\n"
              "    Batman 2\n"
              "  Vol 1\n"
              "    Saga 1\n"
              "    Saga 15\n"
              "    Saga 2\n"
              "    Saga 3\n"
              "  Aardvark\n"
              "  Loose\n",
              Dump(rows));
    std::vector<std::string> order;
    for (size_t i = 0; i < rows.Comics().size(); ++i) {
        order.push_back(rows.Name(rows.Comics()[i]).toStdString());
        EXPECT_EQ(rows.Name(rows.Comics()[i]).toCaseFolded(), QString::fromUtf8(rows.Folded()[i]));
    }
    // The walk's order, which a search and its clearing follow.
    EXPECT_EQ((std::vector<std::string>{"Batman 2", "Saga 1", "Saga 15", "Saga 2", "Saga 3", "Aardvark", "Loose"}),
              order);
    // The search finds the new comic and no longer the one gone.
    ASSERT_EQ(1u, rows.Matches(u"saga 15").size());
    EXPECT_EQ("Saga 15", rows.Name(rows.Matches(u"saga 15")[0]));
    EXPECT_TRUE(rows.Matches(u"batman 1").empty());
}

TEST(FoldedNamesTest, TextStoredAsUtf8ReadsBackAsTheSameCharacters) {
    FoldedNames names;
    const char* const texts[] = {"plain", "", "caf\xc3\xa9 \xc3\xbc" "ber", "\xf0\x9f\x98\x80 smile", "\xe6\x97\xa5\xe6\x9c\xac"};
    for (const char* text : texts) {
        names.push_back_utf8(QByteArrayView(text));
        names.push_back(QString::fromUtf8(text));
    }
    ASSERT_EQ(2 * std::size(texts), names.size());
    for (size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(QByteArrayView(texts[i]), names[2 * i]) << texts[i];
        EXPECT_EQ(QByteArrayView(texts[i]), names[2 * i + 1]) << texts[i];
    }
}

// The search folds what is typed as the search text was folded when stored, and
// matches the UTF-8 bytes: every script, and never a match that cuts a character.
TEST(LibraryRowsTest, SearchMatchesFoldedNamesInAnyScript) {
    const char* const names[] = {"\xc3\x89l\xc3\xa8ve 3",                                   // Élève 3
                                 "\xce\x9f\xce\xb4\xcf\x8c\xcf\x82",                      // Οδός, final sigma
                                 "\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe6\xbc\xab\xe7\x94\xbb", // 日本の漫画
                                 "Smile \xf0\x9f\x98\x80",                                   // Smile 😀
                                 "SAGA 1"};
    LibraryScanBatch batch;
    for (const char* name : names)
        batch.AddComic(0, "/shelf", QByteArray(name) + ".cbz", name, QString::fromUtf8(name).toCaseFolded().toUtf8());
    LibraryRows rows("Shelf");
    for (const auto& attachment : rows.Take(batch))
        rows.Attach(attachment);
    const struct {
        const char* typed;
        std::vector<int> found; // by place in `names`
    } cases[] = {
        {"\xc3\x89L\xc3\x88VE", {0}},          // ÉLÈVE
        {"\xce\x9f\xce\x94\xce\x8c\xce\xa3", {1}},  // ΟΔΌΣ: Σ and ς fold alike
        {"\xe6\x97\xa5\xe6\x9c\xac", {2}},       // 日本
        {"\xf0\x9f\x98\x80", {3}},               // 😀
        {"saga", {4}},
        {"e", {0, 3}},
        {"\xc2\xa9", {}},                        // ©: its last byte is é's, but not the character
        {"\xe6\x97", {}},                        // half of 日: typed text is whole characters
    };
    for (const auto& search : cases) {
        SCOPED_TRACE(search.typed);
        std::vector<int> found;
        for (const std::int32_t match : rows.Matches(QString::fromUtf8(search.typed).toCaseFolded()))
            found.push_back(match - 1);
        EXPECT_EQ(search.found, found);
    }
}

// Names stay the file system's bytes: one that is not UTF-8 keeps its path, and a
// comic put in later is placed by those bytes.
TEST(LibraryRowsTest, FileNamesThatAreNotUtf8KeepTheirBytes) {
    LibraryScanBatch batch;
    batch.AddFolder(0, "/shelf/Caf\xe9");
    batch.AddComic(1, "/shelf/Caf\xe9", "b\xff.cbz", "b?", "b?");
    LibraryRows rows("Shelf");
    for (const auto& attachment : rows.Take(batch))
        rows.Attach(attachment);
    EXPECT_EQ("/shelf/Caf\xe9/b\xff.cbz", NativePath::Encode(rows.Path(2)));
    EXPECT_EQ(1, rows.FolderAt(NativePath::Decode(QByteArray("/shelf/Caf\xe9"))));
    EXPECT_TRUE(rows.IsAt(2, "/shelf/Caf\xe9", "b\xff.cbz"));
    // Byte order: "a" before 0xff, "c" after "b".
    EXPECT_EQ(0, rows.PlaceFor(1, "a.cbz"));
    EXPECT_EQ(1, rows.PlaceFor(1, "c.cbz"));
}

// Every change the panel makes, watched by Qt's own checker of models: each signal
// must agree with what the model answers before and after it.
TEST(LibraryTreeModelTest, EveryChangeKeepsTheModelConsistentForTheView) {
    LibraryTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const LibraryTreeModel::Id shelf = model.AddLibrary("Shelf");
    const LibraryTreeModel::Id other = model.AddLibrary("Other");
    LibraryScanBatch first = FirstBatch();
    model.Append(shelf, first);
    LibraryScanBatch next = SecondBatch();
    model.Append(shelf, next);
    LibraryScanBatch elsewhere = Batch(1, {{"Alone", 0, "alone"}});
    model.Append(other, elsewhere);
    const std::string whole = std::string(Filled) + "Other\n  Alone\n";
    EXPECT_EQ(whole, Dump(model));

    // Kinds, paths and the parent of every row.
    const QModelIndex heroes = model.index(0, 0, model.index(0, 0));
    const QModelIndex batman = model.index(1, 0, heroes);
    EXPECT_EQ(int(LibraryNode::Kind::Folder), heroes.data(LibraryTreeModel::KindRole).toInt());
    EXPECT_EQ(int(LibraryNode::Kind::Comic), batman.data(LibraryTreeModel::KindRole).toInt());
    EXPECT_EQ("/shelf/Batman 2.cbz", batman.data(LibraryTreeModel::PathRole).toString());
    EXPECT_EQ(heroes, batman.parent());
    EXPECT_TRUE(model.flags(batman).testFlag(Qt::ItemNeverHasChildren));

    const QPersistentModelIndex kept = model.index(0, 0, model.index(1, 0));
    model.Filter(shelf, u"2");
    EXPECT_EQ("Shelf\n  Batman 2\n  Saga 2\nOther\n  Alone\n", Dump(model));
    EXPECT_EQ(model.index(0, 0), model.index(1, 0, model.index(0, 0)).parent());
    model.Unfilter(shelf);
    EXPECT_EQ(whole, Dump(model));
    // The other library's rows were never touched.
    EXPECT_TRUE(kept.isValid());

    const std::int32_t saga3 = model.InsertComic(shelf, 4, Comic("Saga 3"), u"saga 3");
    model.SetReading(shelf, saga3, 1, 10);
    EXPECT_EQ("Saga 3\npage 2 of 10", model.IndexOf(shelf, saga3).data(Qt::ToolTipRole).toString());
    model.RemoveComic(shelf, 1, 0);

    model.SetUnavailable(shelf, true);
    EXPECT_FALSE(model.flags(model.index(0, 0, model.index(0, 0))).testFlag(Qt::ItemIsEnabled));
    EXPECT_TRUE(model.flags(kept).testFlag(Qt::ItemIsEnabled));

    EXPECT_NE(nullptr, model.EmptyLibrary(shelf));
    EXPECT_EQ("Shelf\nOther\n  Alone\n", Dump(model));
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEnabled)); // still absent
    EXPECT_NE(nullptr, model.RemoveLibrary(shelf));
    EXPECT_EQ("Other\n  Alone\n", Dump(model));
    EXPECT_EQ(1u, model.TakeAll().size());
    EXPECT_EQ(0, model.rowCount());
}
