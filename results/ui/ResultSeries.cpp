#include "results/ui/ResultSeries.h"

#include <algorithm>
#include <map>

namespace kx {

int32_t CompareResultSeries(const TResultSeries& Left, const TResultSeries& Right)
{
    const bool leftLine = Left.Kind == TResultSeriesKind::Line, rightLine = Right.Kind == TResultSeriesKind::Line;
    if (leftLine && !rightLine) return 1;
    if (rightLine && !leftLine) return -1;
    if (Left.Kind != Right.Kind) return 0;
    if (Left.Tag < Right.Tag) return -1;
    if (Left.Tag > Right.Tag) return 1;
    return 0;
}

void SortResultSeries(TResultSeriesList& Series)
{
    std::stable_sort(Series.begin(), Series.end(), [](const auto& L, const auto& R) {
        if (L->Filled() != R->Filled()) return L->Filled();
        return L->Tag < R->Tag;
    });
}

void StackResultSeries(TResultSeriesList& Series)
{
    // The running top of each stack at each step's start.
    std::map<double, double> filledTop, lineTop;
    for (const auto& s : Series) {
        s->Drawn.Clear();
        std::map<double, double>* top = !s->Stacked || !s->Active ? nullptr : s->Filled() ? &filledTop : &lineTop;
        const size_t n = std::min(s->StepX.size(), s->StepY.size());
        for (size_t k = 0; k < n; ++k) {
            const double x = s->StepX[k], y = s->StepY[k];
            const double next = k + 1 < n ? s->StepX[k + 1] : std::max(s->EndX, x);
            double upper = y;
            if (top) {
                double& t = (*top)[x];
                t += y;
                upper = t;
            }
            if (y == 0) {
                s->Drawn.AddNull(x);
            } else {
                s->Drawn.Add(x, upper);
                s->Drawn.Add(next, upper);
            }
        }
    }
}

}  // namespace kx
