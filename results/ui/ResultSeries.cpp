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

namespace {

// The running top of one stack at each step's start. Series of one chart share the
// window's calculation grid, so the top is kept by index while a series' steps are
// that grid, and by time otherwise.
struct TStackTop {
    std::vector<double> Grid, Top;
    std::map<double, double> ByTime;
    bool UseMap = false;
    // The tops by index for a series on X, or nullptr: then by time (At).
    double* Begin(const std::vector<double>& X)
    {
        if (!UseMap) {
            if (Grid.empty() && Top.empty()) {
                Grid = X;
                Top.assign(X.size(), 0.0);
            }
            if (Grid == X) return Top.data();
            UseMap = true;
            for (size_t i = 0; i < Grid.size(); ++i) ByTime[Grid[i]] += Top[i];
        }
        return nullptr;
    }
    double& At(double X) { return ByTime[X]; }
};

}  // namespace

void StackResultSeries(TResultSeriesList& Series)
{
    TStackTop filledTop, lineTop;
    for (const auto& s : Series) {
        s->Drawn.Clear();
        TStackTop* top = !s->Stacked || !s->Active ? nullptr : s->Filled() ? &filledTop : &lineTop;
        const size_t n = std::min(s->StepX.size(), s->StepY.size());
        if (top && n < s->StepX.size()) top = nullptr;  // steps without values take no part
        s->Drawn.X.reserve(2 * n);
        s->Drawn.Y.reserve(2 * n);
        double* byIndex = top ? top->Begin(s->StepX) : nullptr;
        for (size_t k = 0; k < n; ++k) {
            const double x = s->StepX[k], y = s->StepY[k];
            const double next = k + 1 < n ? s->StepX[k + 1] : std::max(s->EndX, x);
            double upper = y;
            if (top) {
                double& t = byIndex ? byIndex[k] : top->At(x);
                t += y;
                upper = t;
            }
            if ((y == 0 && s->ZeroIsGap) || (s->MissingIsGap && y == 2147483647.0)) {
                s->Drawn.AddNull(x);
            } else {
                s->Drawn.Add(x, upper);
                s->Drawn.Add(next, upper);
            }
        }
    }
}

}  // namespace kx
