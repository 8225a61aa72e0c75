#pragma once

#include <QStyledItemDelegate>

// Paints one row of the page browser as the page's thumbnail in a square of the
// thumbnail size with its page number underneath, "No Image" until (or unless) the
// thumbnail is read, and a green border round the pages shown in the page view.
class PageThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit PageThumbnailDelegate(QObject* parent = nullptr);

    // The side of the square, in logical pixels.
    void SetSide(int side) { _side = side; }
    int Side() const { return _side; }
    // Where the thumbnail is drawn within a row's rect.
    QRect ImageRect(const QRect& row, const QFontMetrics& metrics) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static const int BorderWidth = 3;

private:
    QRect Square(const QRect& row) const;

    int _side = 150;
};
