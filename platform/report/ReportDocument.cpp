/*
 * Looks up fonts and regroups a page's recorded operations into printed lines. Text operations
 * carry an index into Fonts, which FontIndex hands out and FontOf resolves. TextRuns picks the
 * text out of a page, Lines groups and orders it, and LineTexts joins it into strings. The
 * returned pointers reach into Pages, so they hold only until its operations change.
 */
#include "platform/report/ReportDocument.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <map>

namespace kx {

int32_t TReportDocument::FontIndex(const TReportFontSpec& Font)
{
    for (size_t i = 0; i < Fonts.size(); ++i)
        if (Fonts[i] == Font)
            return int32_t(i);
    Fonts.push_back(Font);
    return int32_t(Fonts.size() - 1);
}

const TReportFontSpec& TReportDocument::FontOf(const TReportTextOp& Op) const
{
    if (Op.Font < 0 || size_t(Op.Font) >= Fonts.size())
        throw ERangeError(QStringLiteral("A text of the report names font %1, which the report does not have")
                              .arg(Op.Font));
    return Fonts[size_t(Op.Font)];
}

std::vector<const TReportTextOp*> TReportDocument::TextRuns(int32_t PageIndex) const
{
    std::vector<const TReportTextOp*> runs;
    // at() raises for a missing page; a negative index turns into a huge size_t and raises too.
    for (const TReportOp& op : Pages.at(size_t(PageIndex)).Ops)
        if (const auto* t = std::get_if<TReportTextOp>(&op))
            runs.push_back(t);
    return runs;
}

std::vector<TReportLine> TReportDocument::Lines(int32_t PageIndex) const
{
    // Runs of one printed line share the canvas's baseline value exactly.
    std::map<double, TReportLine> byY;
    for (const TReportTextOp* t : TextRuns(PageIndex)) {
        TReportLine& l = byY[t->Y];
        l.Y = t->Y;
        l.Runs.push_back(t);
    }
    std::vector<TReportLine> lines;
    lines.reserve(byY.size());
    for (auto& [y, l] : byY) {
        // Stable, so runs with the same X keep their recorded order. The map has already put the
        // lines in order of rising Y.
        std::stable_sort(l.Runs.begin(), l.Runs.end(),
                         [](const TReportTextOp* a, const TReportTextOp* b) { return a->X < b->X; });
        lines.push_back(std::move(l));
    }
    return lines;
}

QStringList TReportDocument::LineTexts(int32_t PageIndex, const QString& Separator) const
{
    QStringList texts;
    for (const TReportLine& l : Lines(PageIndex)) {
        QStringList parts;
        for (const TReportTextOp* t : l.Runs)
            parts << t->Text;
        texts << parts.join(Separator);
    }
    return texts;
}

}  // namespace kx
