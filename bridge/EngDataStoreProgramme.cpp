// The joint least-cost programme of a site's heat stores with charging limits and the
// interior-point method that solves it.
#include "bridge/EngDataStoreProgramme.h"

#include <algorithm>
#include <cmath>

namespace kx {

int32_t TStepLp::AddVariable(int32_t /*Step*/, double Cost, double Upper)
{
    FCost.push_back(Cost);
    FUpper.push_back(Upper);
    FColumns.emplace_back();
    return int32_t(FCost.size()) - 1;
}

int32_t TStepLp::AddRow(int32_t Step, double Rhs)
{
    FRhs.push_back(Rhs);
    FRowStep.push_back(Step);
    return int32_t(FRhs.size()) - 1;
}

void TStepLp::Add(int32_t Row, int32_t Variable, double Coefficient)
{
    if (Coefficient != 0) FColumns[size_t(Variable)].push_back({Row, Coefficient});
}

namespace {

// The normal equations A Θ Aᵀ of a programme by steps: one dense block of each step's
// rows (Diag) and one of its rows against the rows of the step before (Sub), factored in
// place into the block bidiagonal L of L Lᵀ (Diag: each block's own Cholesky factor,
// Sub: the block below it).
class TBlockNormal {
public:
    explicit TBlockNormal(const std::vector<int32_t>& Sizes) : FSize(Sizes)
    {
        FStart.assign(Sizes.size() + 1, 0);
        for (size_t b = 0; b < Sizes.size(); ++b) FStart[b + 1] = FStart[b] + Sizes[b];
        FDiag.resize(Sizes.size());
        FSub.resize(Sizes.size());
        for (size_t b = 0; b < Sizes.size(); ++b) {
            FDiag[b].assign(size_t(Sizes[b]) * size_t(Sizes[b]), 0.0);
            if (b > 0) FSub[b].assign(size_t(Sizes[b]) * size_t(Sizes[b - 1]), 0.0);
        }
    }
    void Clear()
    {
        for (auto& d : FDiag) std::fill(d.begin(), d.end(), 0.0);
        for (auto& s : FSub) std::fill(s.begin(), s.end(), 0.0);
    }
    // Adds V at the rows' places (the rows' blocks equal, or B of J the one after I's).
    void Add(int32_t BI, int32_t I, int32_t BJ, int32_t J, double V)
    {
        if (BI == BJ) {
            const int32_t n = FSize[size_t(BI)];
            FDiag[size_t(BI)][size_t(I) * size_t(n) + size_t(J)] += V;
            if (I != J) FDiag[size_t(BI)][size_t(J) * size_t(n) + size_t(I)] += V;
        } else if (BJ == BI + 1) {
            FSub[size_t(BJ)][size_t(J) * size_t(FSize[size_t(BI)]) + size_t(I)] += V;
        } else {
            FSub[size_t(BI)][size_t(I) * size_t(FSize[size_t(BJ)]) + size_t(J)] += V;
        }
    }
    // L Lᵀ of the blocks; a pivot that vanishes against its row's diagonal makes its row's
    // direction 0 (the row is dependent on the others there).
    void Factor()
    {
        for (size_t b = 0; b < FDiag.size(); ++b) {
            const int32_t n = FSize[b];
            std::vector<double>& d = FDiag[b];
            if (b > 0) {
                // Sub := Sub G⁻ᵀ of the block before, then Diag -= Sub Subᵀ.
                const int32_t p = FSize[b - 1];
                const std::vector<double>& g = FDiag[b - 1];
                std::vector<double>& s = FSub[b];
                for (int32_t i = 0; i < n; ++i) {
                    double* row = &s[size_t(i) * size_t(p)];
                    for (int32_t k = 0; k < p; ++k) {
                        double v = row[k];
                        for (int32_t j = 0; j < k; ++j) v -= row[j] * g[size_t(k) * size_t(p) + size_t(j)];
                        row[k] = v / g[size_t(k) * size_t(p) + size_t(k)];
                    }
                }
                for (int32_t i = 0; i < n; ++i)
                    for (int32_t j = 0; j <= i; ++j) {
                        double v = 0;
                        for (int32_t k = 0; k < p; ++k) v += s[size_t(i) * size_t(p) + size_t(k)] * s[size_t(j) * size_t(p) + size_t(k)];
                        d[size_t(i) * size_t(n) + size_t(j)] -= v;
                    }
            }
            for (int32_t k = 0; k < n; ++k) {
                double v = d[size_t(k) * size_t(n) + size_t(k)];
                const double scale = std::abs(v);
                for (int32_t j = 0; j < k; ++j) v -= d[size_t(k) * size_t(n) + size_t(j)] * d[size_t(k) * size_t(n) + size_t(j)];
                if (!(v > 1e-14 * std::max(scale, 1e-300))) v = 1e128;
                const double piv = std::sqrt(v);
                d[size_t(k) * size_t(n) + size_t(k)] = piv;
                for (int32_t i = k + 1; i < n; ++i) {
                    double w = d[size_t(i) * size_t(n) + size_t(k)];
                    for (int32_t j = 0; j < k; ++j) w -= d[size_t(i) * size_t(n) + size_t(j)] * d[size_t(k) * size_t(n) + size_t(j)];
                    d[size_t(i) * size_t(n) + size_t(k)] = w / piv;
                }
            }
        }
    }
    // Solves L Lᵀ Y = R in place.
    void Solve(std::vector<double>& R) const
    {
        const size_t B = FDiag.size();
        for (size_t b = 0; b < B; ++b) {
            const int32_t n = FSize[b];
            double* r = &R[size_t(FStart[b])];
            if (b > 0) {
                const int32_t p = FSize[b - 1];
                const double* z = &R[size_t(FStart[b - 1])];
                for (int32_t i = 0; i < n; ++i)
                    for (int32_t k = 0; k < p; ++k) r[i] -= FSub[b][size_t(i) * size_t(p) + size_t(k)] * z[k];
            }
            const std::vector<double>& g = FDiag[b];
            for (int32_t i = 0; i < n; ++i) {
                double v = r[i];
                for (int32_t j = 0; j < i; ++j) v -= g[size_t(i) * size_t(n) + size_t(j)] * r[j];
                r[i] = v / g[size_t(i) * size_t(n) + size_t(i)];
            }
        }
        for (size_t b = B; b-- > 0;) {
            const int32_t n = FSize[b];
            double* r = &R[size_t(FStart[b])];
            if (b + 1 < B) {
                const int32_t q = FSize[b + 1];
                const double* y = &R[size_t(FStart[b + 1])];
                for (int32_t k = 0; k < n; ++k)
                    for (int32_t i = 0; i < q; ++i) r[k] -= FSub[b + 1][size_t(i) * size_t(n) + size_t(k)] * y[i];
            }
            const std::vector<double>& g = FDiag[b];
            for (int32_t i = n; i-- > 0;) {
                double v = r[i];
                for (int32_t j = i + 1; j < n; ++j) v -= g[size_t(j) * size_t(n) + size_t(i)] * r[j];
                r[i] = v / g[size_t(i) * size_t(n) + size_t(i)];
            }
        }
    }

private:
    std::vector<int32_t> FSize, FStart;
    std::vector<std::vector<double>> FDiag, FSub;
};

double Dot(const std::vector<double>& A, const std::vector<double>& B)
{
    double s = 0;
    for (size_t i = 0; i < A.size(); ++i) s += A[i] * B[i];
    return s;
}

double NormInf(const std::vector<double>& A)
{
    double s = 0;
    for (double v : A) s = std::max(s, std::abs(v));
    return s;
}

}  // namespace

bool TStepLp::Solve(std::vector<double>& X) const
{
    FIterations = 0;
    const size_t n = FCost.size(), m = FRhs.size();
    X.assign(n, 0.0);
    if (n == 0) return m == 0 || NormInf(FRhs) == 0;
    // The blocks: the rows of one step each, in order.
    std::vector<int32_t> sizes, rowBlock(m), rowLocal(m);
    for (size_t r = 0; r < m; ++r) {
        if (r == 0 || FRowStep[r] != FRowStep[r - 1]) sizes.push_back(0);
        rowBlock[r] = int32_t(sizes.size()) - 1;
        rowLocal[r] = sizes.back()++;
    }
    for (const auto& col : FColumns) {
        int32_t lo = std::numeric_limits<int32_t>::max(), hi = -1;
        for (const TEntry& e : col) lo = std::min(lo, rowBlock[size_t(e.Row)]), hi = std::max(hi, rowBlock[size_t(e.Row)]);
        if (hi > lo + 1) return false;
    }
    // Costs and rows scaled to a largest entry of 1.
    const double costScale = std::max(NormInf(FCost), 1e-12);
    std::vector<double> rowScale(m, 0.0);
    for (const auto& col : FColumns)
        for (const TEntry& e : col) rowScale[size_t(e.Row)] = std::max(rowScale[size_t(e.Row)], std::abs(e.Coef));
    for (double& s : rowScale) s = s > 0 ? 1 / s : 1;
    std::vector<double> c(n), u(FUpper), b(m);
    for (size_t j = 0; j < n; ++j) c[j] = FCost[j] / costScale;
    for (size_t r = 0; r < m; ++r) b[r] = FRhs[r] * rowScale[r];
    const auto coef = [&](const TEntry& e) { return e.Coef * rowScale[size_t(e.Row)]; };
    std::vector<char> bounded(n);
    for (size_t j = 0; j < n; ++j) bounded[j] = std::isfinite(u[j]);
    // A x and Aᵀ y.
    const auto times = [&](const std::vector<double>& V, std::vector<double>& Out) {
        Out.assign(m, 0.0);
        for (size_t j = 0; j < n; ++j)
            if (V[j] != 0)
                for (const TEntry& e : FColumns[j]) Out[size_t(e.Row)] += coef(e) * V[j];
    };
    const auto transposed = [&](const std::vector<double>& Y, std::vector<double>& Out) {
        Out.assign(n, 0.0);
        for (size_t j = 0; j < n; ++j)
            for (const TEntry& e : FColumns[j]) Out[j] += coef(e) * Y[size_t(e.Row)];
    };
    // The start: a bounded variable halfway, every other at 1; the duals at 1.
    double scaleX = 1;
    for (size_t j = 0; j < n; ++j)
        if (bounded[j]) scaleX = std::max(scaleX, u[j]);
    scaleX = std::min(scaleX, 1e3);
    std::vector<double> x(n), w(n, 0.0), z(n, 1.0), v(n, 0.0), y(m, 0.0);
    for (size_t j = 0; j < n; ++j) {
        x[j] = bounded[j] ? 0.5 * u[j] : std::max(1.0, 0.1 * scaleX);
        if (bounded[j]) {
            w[j] = u[j] - x[j];
            v[j] = 1.0;
        }
    }
    int32_t complementary = 0;
    for (size_t j = 0; j < n; ++j) complementary += bounded[j] ? 2 : 1;
    TBlockNormal normal(sizes);
    std::vector<double> rp, rd(n), ru(n), theta(n), R(n), t(n), rhs, dy, dx(n), dz(n), dw(n), dv(n);
    std::vector<double> dxa(n), dza(n), dwa(n), dva(n), atY;
    const double bNorm = 1 + NormInf(b), cNorm = 1 + NormInf(c);
    // The direction for the complementarity targets Rxz and Rwv.
    const auto direction = [&](const std::vector<double>& Rxz, const std::vector<double>& Rwv) {
        for (size_t j = 0; j < n; ++j) {
            R[j] = rd[j] - Rxz[j] / x[j];
            if (bounded[j]) R[j] += (Rwv[j] - v[j] * ru[j]) / w[j];
            t[j] = theta[j] * R[j];
        }
        times(t, rhs);
        for (size_t r = 0; r < m; ++r) rhs[r] += rp[r];
        normal.Solve(rhs);
        dy = rhs;
        transposed(dy, atY);
        for (size_t j = 0; j < n; ++j) {
            dx[j] = theta[j] * (atY[j] - R[j]);
            dz[j] = (Rxz[j] - z[j] * dx[j]) / x[j];
            if (bounded[j]) {
                dw[j] = ru[j] - dx[j];
                dv[j] = (Rwv[j] - v[j] * dw[j]) / w[j];
            }
        }
    };
    const auto stepLength = [&](const std::vector<double>& P, const std::vector<double>& D, bool Bounded) {
        double a = 1;
        for (size_t j = 0; j < n; ++j) {
            if (Bounded && !bounded[j]) continue;
            if (D[j] < 0) a = std::min(a, -P[j] / D[j]);
        }
        return a;
    };
    std::vector<double> rxz(n), rwv(n);
    constexpr int32_t maxIterations = 200;
    for (int32_t it = 0; it < maxIterations; ++it) {
        FIterations = it + 1;
        times(x, rp);
        for (size_t r = 0; r < m; ++r) rp[r] = b[r] - rp[r];
        transposed(y, atY);
        double gap = 0;
        for (size_t j = 0; j < n; ++j) {
            rd[j] = c[j] - atY[j] - z[j] + v[j];
            ru[j] = bounded[j] ? u[j] - x[j] - w[j] : 0.0;
            gap += x[j] * z[j] + (bounded[j] ? w[j] * v[j] : 0.0);
        }
        const double mu = gap / complementary;
        const double primal = Dot(c, x);
        if (NormInf(rp) / bNorm < 1e-9 && NormInf(rd) / cNorm < 1e-9 && NormInf(ru) / (1 + scaleX) < 1e-9 &&
            gap / (1 + std::abs(primal)) < 1e-10) {
            X = x;
            return true;
        }
        for (size_t j = 0; j < n; ++j) {
            double d = z[j] / x[j];
            if (bounded[j]) d += v[j] / w[j];
            theta[j] = 1 / d;
        }
        normal.Clear();
        for (size_t j = 0; j < n; ++j) {
            const auto& col = FColumns[j];
            for (size_t p = 0; p < col.size(); ++p)
                for (size_t q = p; q < col.size(); ++q) {
                    const TEntry &a = col[p], &e = col[q];
                    normal.Add(rowBlock[size_t(a.Row)], rowLocal[size_t(a.Row)], rowBlock[size_t(e.Row)],
                               rowLocal[size_t(e.Row)], theta[j] * coef(a) * coef(e));
                }
        }
        normal.Factor();
        // The predictor: towards complementarity 0.
        for (size_t j = 0; j < n; ++j) {
            rxz[j] = -x[j] * z[j];
            rwv[j] = bounded[j] ? -w[j] * v[j] : 0.0;
        }
        direction(rxz, rwv);
        const double ap = std::min(stepLength(x, dx, false), stepLength(w, dw, true));
        const double ad = std::min(stepLength(z, dz, false), stepLength(v, dv, true));
        double gapAff = 0;
        for (size_t j = 0; j < n; ++j) {
            gapAff += (x[j] + ap * dx[j]) * (z[j] + ad * dz[j]);
            if (bounded[j]) gapAff += (w[j] + ap * dw[j]) * (v[j] + ad * dv[j]);
        }
        const double sigma = std::pow(std::max(gapAff, 0.0) / std::max(gap, 1e-300), 3);
        dxa = dx, dza = dz, dwa = dw, dva = dv;
        // The corrector: towards sigma mu, the predictor's second-order term taken off.
        for (size_t j = 0; j < n; ++j) {
            rxz[j] = sigma * mu - x[j] * z[j] - dxa[j] * dza[j];
            rwv[j] = bounded[j] ? sigma * mu - w[j] * v[j] - dwa[j] * dva[j] : 0.0;
        }
        direction(rxz, rwv);
        const double eta = std::max(0.9, 1 - mu);
        const double sp = std::min(1.0, eta * std::min(stepLength(x, dx, false), stepLength(w, dw, true)));
        const double sd = std::min(1.0, eta * std::min(stepLength(z, dz, false), stepLength(v, dv, true)));
        for (size_t j = 0; j < n; ++j) {
            x[j] += sp * dx[j];
            z[j] += sd * dz[j];
            if (bounded[j]) {
                w[j] += sp * dw[j];
                v[j] += sd * dv[j];
            }
            x[j] = std::max(x[j], 1e-300);
            z[j] = std::max(z[j], 1e-300);
            if (bounded[j]) {
                w[j] = std::max(w[j], 1e-300);
                v[j] = std::max(v[j], 1e-300);
            }
        }
        for (size_t r = 0; r < m; ++r) y[r] += sd * dy[r];
    }
    return false;
}

bool EngJointStoreFlows(const std::vector<TJointStoreStep>& Steps, const std::vector<TJointStore>& Stores,
                        double Hours, double ShortWorth, std::vector<std::vector<double>>& Charge,
                        std::vector<std::vector<double>>& Discharge)
{
    const int32_t n = int32_t(Steps.size());
    const size_t K = Stores.size();
    Charge.assign(K, std::vector<double>(size_t(std::max(n, 0)), 0.0));
    Discharge.assign(K, std::vector<double>(size_t(std::max(n, 0)), 0.0));
    // The period's steps end before the model's last one, which has no flows.
    const int32_t last = n - 2;
    if (last < 1 || K == 0 || !(Hours > 0)) return true;
    constexpr double tiny = 1e-9;
    const double h = Hours;
    TStepLp lp;
    std::vector<std::vector<int32_t>> xv(K, std::vector<int32_t>(size_t(n), -1)), yv = xv, cv = xv;
    for (int32_t s = 1; s <= last; ++s) {
        const TJointStoreStep& st = Steps[size_t(s)];
        bool flows = false;
        for (size_t k = 0; k < K; ++k) {
            const TJointStore& S = Stores[k];
            if (S.In[size_t(s)] > tiny) xv[k][size_t(s)] = lp.AddVariable(s, 0, S.In[size_t(s)]);
            if (S.Out[size_t(s)] > tiny) yv[k][size_t(s)] = lp.AddVariable(s, 0, S.Out[size_t(s)]);
            flows = flows || xv[k][size_t(s)] >= 0 || yv[k][size_t(s)] >= 0;
            if (S.Room[size_t(s)] > tiny) cv[k][size_t(s)] = lp.AddVariable(s, 0, S.Room[size_t(s)]);
        }
        // The site's heat: the stores' net charge is made by the pieces of its curve.
        if (flows) {
            const int32_t row = lp.AddRow(s, 0);
            for (size_t k = 0; k < K; ++k) {
                if (xv[k][size_t(s)] >= 0) lp.Add(row, xv[k][size_t(s)], 1);
                if (yv[k][size_t(s)] >= 0) lp.Add(row, yv[k][size_t(s)], -1);
            }
            for (const auto& [price, mw] : st.Supply)
                if (mw > tiny) lp.Add(row, lp.AddVariable(s, price * h, mw), -1);
            for (const auto& [worth, mw] : st.Replace)
                if (mw > tiny) lp.Add(row, lp.AddVariable(s, -worth * h, mw), 1);
        }
        // Each content: the one before less its loss and outflow, plus the charge less
        // the discharge; what it cannot give (short) or hold (spilled) at ShortWorth.
        for (size_t k = 0; k < K; ++k) {
            const TJointStore& S = Stores[k];
            const double keep = 1 - S.LossRatio[size_t(s)] * h;
            double rhs = -h * (S.LossEmpty[size_t(s)] + S.Drain[size_t(s)]);
            if (s == 1) rhs += keep * S.Start;
            const int32_t row = lp.AddRow(s, rhs);
            if (cv[k][size_t(s)] >= 0) lp.Add(row, cv[k][size_t(s)], 1);
            if (s > 1 && cv[k][size_t(s) - 1] >= 0) lp.Add(row, cv[k][size_t(s) - 1], -keep);
            if (xv[k][size_t(s)] >= 0) lp.Add(row, xv[k][size_t(s)], -h * S.EtaIn);
            if (yv[k][size_t(s)] >= 0) lp.Add(row, yv[k][size_t(s)], h / S.EtaOut);
            lp.Add(row, lp.AddVariable(s, ShortWorth * h, TStepLp::Unbounded), -h);
            lp.Add(row, lp.AddVariable(s, ShortWorth * h, TStepLp::Unbounded), h);
        }
        // The wanted end content after the period's last step: below it short, above it
        // too much, each at ShortWorth.
        if (s == last)
            for (size_t k = 0; k < K; ++k) {
                const TJointStore& S = Stores[k];
                const int32_t row = lp.AddRow(s, S.EndLow);
                if (cv[k][size_t(s)] >= 0) lp.Add(row, cv[k][size_t(s)], 1);
                lp.Add(row, lp.AddVariable(s, ShortWorth, TStepLp::Unbounded), 1);
                lp.Add(row, lp.AddVariable(s, ShortWorth, TStepLp::Unbounded), -1);
                if (S.EndHigh - S.EndLow > tiny) lp.Add(row, lp.AddVariable(s, 0, S.EndHigh - S.EndLow), -1);
            }
    }
    std::vector<double> x;
    if (!lp.Solve(x)) return false;
    for (size_t k = 0; k < K; ++k)
        for (int32_t s = 1; s <= last; ++s) {
            if (xv[k][size_t(s)] >= 0) Charge[k][size_t(s)] = x[size_t(xv[k][size_t(s)])];
            if (yv[k][size_t(s)] >= 0) Discharge[k][size_t(s)] = x[size_t(yv[k][size_t(s)])];
        }
    return true;
}

}  // namespace kx
