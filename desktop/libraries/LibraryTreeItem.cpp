/*
 * Answers the tree widget's questions about one library, folder or comic from a few compact
 * fields. data() works out text, icon, font, colour and tooltip on request, so the setters only
 * store a value and announce the change to the view. Reading state comes from two numbers: the
 * remembered page, counted from 0 and negative when there is none, and the page count, which is
 * not above 0 while unknown.
 */
#include "libraries/LibraryTreeItem.h"

#include "ComicFile.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPalette>

#include <utility>

namespace {

// Shared by every item of a kind; made on first paint, on the interface thread.
const QIcon& KindIcon(LibraryTreeItem::Kind kind, int comicType) {
    static const QIcon library(QStringLiteral(":/Orvandel/Resources/Library.png"));
    static const QIcon folder(QStringLiteral(":/qt-project.org/styles/commonstyle/images/dirclosed-32.png"));
    static const QIcon zip(QStringLiteral(":/Orvandel/Resources/FileZip.png"));
    static const QIcon rar(QStringLiteral(":/Orvandel/Resources/FileRar.png"));
    static const QIcon document(QStringLiteral(":/Orvandel/Resources/File.png"));
    switch (kind) {
    case LibraryTreeItem::Kind::Library:
        return library;
    case LibraryTreeItem::Kind::Folder:
        return folder;
    case LibraryTreeItem::Kind::Comic:
        // Only comics go on to the second switch, where the archive type picks the icon.
        break;
    }
    switch (comicType) {
    case Velloran::ComicFile::ComicFileTypeRar:
        return rar;
    case Velloran::ComicFile::ComicFileTypePdf:
        return document;
    default:
        return zip; // ZIP, 7z and tar are all plain archives of pages
    }
}

} // namespace

LibraryTreeItem::LibraryTreeItem(Kind kind, QString name, QString folder, QString fileName, int comicType)
    : QTreeWidgetItem(UserType), _name(std::move(name)), _folder(std::move(folder)), _fileName(std::move(fileName)),
      _kind(kind), _comicType(std::uint8_t(comicType)) {}

QString LibraryTreeItem::Path() const {
    if (_fileName.isEmpty())
        return _folder;
    // Folder /c and file a.cbz give /c/a.cbz, while folder / gives /a.cbz.
    return _folder.endsWith(QLatin1Char('/')) ? _folder + _fileName : _folder + QLatin1Char('/') + _fileName;
}

void LibraryTreeItem::setData(int column, int role, const QVariant& value) {
    // data() reads the name from _name, not from the base class. It is set first because the base
    // class call below can announce the change, and the view then asks data() for the new name.
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
        _name = value.toString();
    QTreeWidgetItem::setData(column, role, value);
}

void LibraryTreeItem::SetReading(int rememberedPage, int pageCount) {
    // Unchanged values end here and spare the view a repaint.
    if (_rememberedPage == rememberedPage && _pageCount == pageCount)
        return;
    _rememberedPage = rememberedPage;
    _pageCount = pageCount;
    // An item not yet in a tree has no view to tell.
    if (treeWidget())
        emitDataChanged();
}

void LibraryTreeItem::SetUnavailable(bool unavailable) {
    if (_unavailable == unavailable)
        return;
    _unavailable = unavailable;
    setDisabled(unavailable);
    if (treeWidget())
        emitDataChanged();
}

LibraryTreeItem::ReadingState LibraryTreeItem::State() const {
    if (_rememberedPage < 0)
        return ReadingState::Unread;
    // Of 20 pages, remembered page 19 is finished and 18 is in progress. While the count is
    // unknown, the comic stays in progress.
    if (_pageCount > 0 && _rememberedPage >= _pageCount - 1)
        return ReadingState::Finished;
    return ReadingState::InProgress;
}

QVariant LibraryTreeItem::data(int column, int role) const {
    if (role == Qt::UserRole) {
        switch (column) {
        case KindColumn:
            return static_cast<int>(_kind);
        case PathColumn:
            return _kind == Kind::Library ? QVariant() : QVariant(Path());
        case ComicTypeColumn:
            return _kind == Kind::Comic ? QVariant(int(_comicType)) : QVariant();
        }
    }
    // UserRole for a column not handled above ends up here or in the default case below.
    if (column != 0)
        return QTreeWidgetItem::data(column, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return _name;
    case Qt::DecorationRole:
        return KindIcon(_kind, _comicType);
    case Qt::ToolTipRole:
        // The tooltip alone leaves the switch; its text is put together after it.
        break;
    case Qt::FontRole:
        if (State() == ReadingState::InProgress) {
            // Starts from the base class's font, so one set on the item keeps its other traits and
            // only turns bold.
            QFont font = QTreeWidgetItem::data(column, role).value<QFont>();
            font.setBold(true);
            return font;
        }
        return QTreeWidgetItem::data(column, role);
    case Qt::ForegroundRole:
        if (_rememberedPage >= 0 && State() == ReadingState::Finished)
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return QTreeWidgetItem::data(column, role);
    default:
        return QTreeWidgetItem::data(column, role);
    }

    // Checked first, so an unavailable item shows this line in place of its reading state.
    if (_unavailable)
        return _name + QLatin1Char('\n') +
               QApplication::translate("LibraryViewContent", "The library folder is not available.");
    if (_rememberedPage < 0)
        return _name;
    // Pages are shown from 1: remembered page 4 of 20 reads "page 5 of 20", or just "page 5" while
    // the count is unknown.
    QString line;
    if (State() == ReadingState::Finished)
        line = QApplication::translate("LibraryViewContent", "Finished");
    else if (_pageCount > 0)
        line = QApplication::translate("LibraryViewContent", "page %1 of %2").arg(_rememberedPage + 1).arg(_pageCount);
    else
        line = QApplication::translate("LibraryViewContent", "page %1").arg(_rememberedPage + 1);
    return _name + QLatin1Char('\n') + line;
}
