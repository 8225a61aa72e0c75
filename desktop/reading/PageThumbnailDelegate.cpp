/*
 * Draws a page browser row from the model's roles. Square centres a fixed-size square in the row,
 * ImageRect takes the caption's height off its bottom, and paint fills both and adds the border
 * last. The size hint and the drawing share _side, but SetSide only stores it, so the caller has
 * to make the view lay out again.
 */
#include "reading/PageThumbnailDelegate.h"

#include "reading/PageThumbnailModel.h"

#include <QPainter>
#include <QPixmap>

namespace {

const int Margin = 9;
const int CaptionGap = 6;

} // namespace

PageThumbnailDelegate::PageThumbnailDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize PageThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(_side, _side);
}

// The row may be wider than the square: the square stays in its middle.
QRect PageThumbnailDelegate::Square(const QRect& row) const {
    return QRect(row.left() + (row.width() - _side) / 2, row.top(), _side, _side);
}

QRect PageThumbnailDelegate::ImageRect(const QRect& row, const QFontMetrics& metrics) const {
    // A side of 150 and a font 16 high leave 132 by 110 for the image: 9 off three sides and 9 + 6
    // + 16 = 31 off the bottom.
    return Square(row).adjusted(Margin, Margin, -Margin, -(Margin + CaptionGap + metrics.height()));
}

void PageThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    painter->save();
    const QRect square = Square(option.rect);
    const QColor text = option.palette.color(QPalette::Text);
    painter->setPen(text);
    painter->setFont(option.font);

    const QRect image = ImageRect(option.rect, option.fontMetrics);
    const QPixmap thumbnail = index.data(Qt::DecorationRole).value<QPixmap>();
    if (thumbnail.isNull() || image.isEmpty()) {
        painter->drawText(image, Qt::AlignCenter, tr("No Image"));
    } else {
        // The thumbnail is read in device pixels; it is drawn as large as fits.
        const QSize fitted = thumbnail.size().scaled(image.size(), Qt::KeepAspectRatio);
        // A 600 by 900 thumbnail in a 132 by 110 area becomes 73 by 110, centred.
        QRect target(QPoint(), fitted);
        target.moveCenter(image.center());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(target, thumbnail);
    }
    // QRect::bottom() is the last row inside the rect, hence the + 1.
    const QRect caption(square.left(), image.bottom() + 1 + CaptionGap, square.width(), option.fontMetrics.height());
    painter->drawText(caption, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());

    if (index.data(PageThumbnailModel::SelectedRole).toBool()) {
        QPen border(QColor("green"));
        border.setWidth(BorderWidth);
        border.setJoinStyle(Qt::MiterJoin);
        painter->setPen(border);
        painter->setBrush(Qt::NoBrush);
        // The pen is centred on the path: inset by half its width to stay inside.
        const qreal half = BorderWidth / 2.0;
        painter->drawRect(QRectF(square).adjusted(half, half, -half, -half));
    }
    painter->restore();
}
