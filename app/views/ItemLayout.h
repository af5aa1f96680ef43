#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace views {

// Placement rules of the browsing list rows, in a row's own (unscaled) units. The QML rows
// bind their geometry to these so the rules live in one tested place.
class ItemLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double latestInfoItemWidth READ latestInfoItemWidth CONSTANT)
    Q_PROPERTY(double separatorGap READ separatorGap CONSTANT)

public:
    static constexpr double LatestInfoItemWidth = 525; // every profile; the item scale does the rest
    static constexpr double SeparatorGap = 10; // between the last line of text and the separator
    static constexpr double SeparatorInset = 20; // the separator is this much shorter than its row
    static constexpr double ButtonRightMargin = 20; // latest-information picture to the row's right edge
    static constexpr double LabelButtonGap = 10; // the name label ends this much before the picture

    explicit ItemLayout(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] double latestInfoItemWidth() const { return LatestInfoItemWidth; }
    [[nodiscard]] double separatorGap() const { return SeparatorGap; }

    // Top of the separator line: 10 below the label's bottom edge (CountriesItem's lineHeight).
    Q_INVOKABLE static double separatorY(double labelY, double labelHeight)
    {
        return labelY + labelHeight + SeparatorGap;
    }
    Q_INVOKABLE static double separatorWidth(double itemWidth) { return itemWidth - SeparatorInset; }
    // Left edge of the latest-information picture: 20 from the row's right edge.
    Q_INVOKABLE static double buttonX(double itemWidth, double buttonWidth)
    {
        return itemWidth - ButtonRightMargin - buttonWidth;
    }
    Q_INVOKABLE static double centredY(double itemHeight, double childHeight)
    {
        return (itemHeight - childHeight) / 2;
    }
    // Width of the name label so that it ends 10 before the picture; never negative.
    Q_INVOKABLE static double labelWidth(double labelX, double buttonX)
    {
        const double width = buttonX - LabelButtonGap - labelX;
        return width > 0 ? width : 0;
    }
};

} // namespace views
