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

// The normal equations A Θ Aᵀ of a programme by steps, in one flat array: a dense block
// of each step's rows (its lower triangle used) and one of its rows against the rows of
// the step before, factored in place into the block bidiagonal L of L Lᵀ (each diagonal
// block its own Cholesky factor, each block below it the factor's neighbour).
class TBlockNormal {
public:
    explicit TBlockNormal(const std::vector<int32_t>& Sizes) : FSize(Sizes)
    {
        const size_t B = Sizes.size();
        FRowStart.assign(B + 1, 0);
        FDiag.assign(B, 0);
        FSub.assign(B, 0);
        size_t at = 0;
        for (size_t b = 0; b < B; ++b) {
            FRowStart[b + 1] = FRowStart[b] + Sizes[b];
            FDiag[b] = at;
            at += size_t(Sizes[b]) * size_t(Sizes[b]);
            FSub[b] = at;
            if (b > 0) at += size_t(Sizes[b]) * size_t(Sizes[b - 1]);
        }
        FData.assign(at, 0.0);
    }
    // The place of the entry of rows I and J (blocks BI, BJ; the same or neighbours) in
    // the flat array, the lower one of a pair.
    size_t Slot(int32_t BI, int32_t I, int32_t BJ, int32_t J) const
    {
        if (BI == BJ) {
            if (I < J) std::swap(I, J);
            return FDiag[size_t(BI)] + size_t(I) * size_t(FSize[size_t(BI)]) + size_t(J);
        }
        if (BI > BJ) return FSub[size_t(BI)] + size_t(I) * size_t(FSize[size_t(BJ)]) + size_t(J);
        return FSub[size_t(BJ)] + size_t(J) * size_t(FSize[size_t(BI)]) + size_t(I);
    }
    std::vector<double>& Data() { return FData; }

    // L Lᵀ of the blocks; a pivot that vanishes against its row's diagonal makes its row's
    // direction 0 (the row is dependent on the others there).
    void Factor()
    {
        double* d0 = FData.data();
        for (size_t b = 0; b < FSize.size(); ++b) {
            const int32_t n = FSize[b];
            double* d = d0 + FDiag[b];
            if (b > 0) {
                // The block below: Sub G⁻ᵀ of the block before; then Diag -= Sub Subᵀ.
                const int32_t p = FSize[b - 1];
                const double* g = d0 + FDiag[b - 1];
                double* s = d0 + FSub[b];
                for (int32_t i = 0; i < n; ++i) {
                    double* row = s + size_t(i) * size_t(p);
                    for (int32_t k = 0; k < p; ++k) {
                        double v = row[k];
                        const double* gk = g + size_t(k) * size_t(p);
                        for (int32_t j = 0; j < k; ++j) v -= row[j] * gk[j];
                        row[k] = v / gk[k];
                    }
                }
                for (int32_t i = 0; i < n; ++i)
                    for (int32_t j = 0; j <= i; ++j) {
                        const double* si = s + size_t(i) * size_t(p);
                        const double* sj = s + size_t(j) * size_t(p);
                        double v = 0;
                        for (int32_t k = 0; k < p; ++k) v += si[k] * sj[k];
                        d[size_t(i) * size_t(n) + size_t(j)] -= v;
                    }
            }
            for (int32_t k = 0; k < n; ++k) {
                double* dk = d + size_t(k) * size_t(n);
                double v = dk[k];
                const double scale = std::abs(v);
                for (int32_t j = 0; j < k; ++j) v -= dk[j] * dk[j];
                if (!(v > 1e-14 * scale) || !(v > 1e-300)) v = 1e128;
                const double piv = std::sqrt(v);
                dk[k] = piv;
                for (int32_t i = k + 1; i < n; ++i) {
                    double* di = d + size_t(i) * size_t(n);
                    double w = di[k];
                    for (int32_t j = 0; j < k; ++j) w -= di[j] * dk[j];
                    di[k] = w / piv;
                }
            }
        }
    }
    // Solves L Lᵀ Y = R in place.
    void Solve(std::vector<double>& R) const
    {
        const double* d0 = FData.data();
        const size_t B = FSize.size();
        for (size_t b = 0; b < B; ++b) {
            const int32_t n = FSize[b];
            double* r = &R[size_t(FRowStart[b])];
            if (b > 0) {
                const int32_t p = FSize[b - 1];
                const double* z = &R[size_t(FRowStart[b - 1])];
                const double* s = d0 + FSub[b];
                for (int32_t i = 0; i < n; ++i)
                    for (int32_t k = 0; k < p; ++k) r[i] -= s[size_t(i) * size_t(p) + size_t(k)] * z[k];
            }
            const double* g = d0 + FDiag[b];
            for (int32_t i = 0; i < n; ++i) {
                double v = r[i];
                for (int32_t j = 0; j < i; ++j) v -= g[size_t(i) * size_t(n) + size_t(j)] * r[j];
                r[i] = v / g[size_t(i) * size_t(n) + size_t(i)];
            }
        }
        for (size_t b = B; b-- > 0;) {
            const int32_t n = FSize[b];
            double* r = &R[size_t(FRowStart[b])];
            if (b + 1 < B) {
                const int32_t q = FSize[b + 1];
                const double* y = &R[size_t(FRowStart[b + 1])];
                const double* s = d0 + FSub[b + 1];
                for (int32_t i = 0; i < q; ++i)
                    for (int32_t k = 0; k < n; ++k) r[k] -= s[size_t(i) * size_t(n) + size_t(k)] * y[i];
            }
            const double* g = d0 + FDiag[b];
            for (int32_t i = n; i-- > 0;) {
                double v = r[i];
                for (int32_t j = i + 1; j < n; ++j) v -= g[size_t(j) * size_t(n) + size_t(i)] * r[j];
                r[i] = v / g[size_t(i) * size_t(n) + size_t(i)];
            }
        }
    }

private:
    std::vector<int32_t> FSize, FRowStart;
    std::vector<size_t> FDiag, FSub;
    std::vector<double> FData;
};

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
    // The variables with an upper bound first (most of them: the slacks have none), so
    // that no loop needs to ask.
    std::vector<int32_t> order;
    order.reserve(n);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t j = 0; j < n; ++j)
            if (std::isfinite(FUpper[j]) == (pass == 0)) order.push_back(int32_t(j));
    size_t nb = 0;
    while (nb < n && std::isfinite(FUpper[size_t(order[nb])])) ++nb;
    // Rows scaled to a largest entry of 1, costs to a largest cost of 1; the columns in
    // flat arrays, and for each column the places its entries' products take in the
    // normal equations.
    std::vector<double> rowScale(m, 0.0);
    for (const auto& col : FColumns)
        for (const TEntry& e : col) rowScale[size_t(e.Row)] = std::max(rowScale[size_t(e.Row)], std::abs(e.Coef));
    for (double& v : rowScale) v = v > 0 ? 1 / v : 1;
    TBlockNormal normal(sizes);
    std::vector<int32_t> colStart(n + 1, 0), colRow;
    std::vector<double> colVal, pairW;
    std::vector<int32_t> pairStart(n + 1, 0);
    std::vector<size_t> pairSlot;
    for (size_t i = 0; i < n; ++i) {
        const auto& col = FColumns[size_t(order[i])];
        int32_t lo = std::numeric_limits<int32_t>::max(), hi = -1;
        for (const TEntry& e : col) {
            lo = std::min(lo, rowBlock[size_t(e.Row)]), hi = std::max(hi, rowBlock[size_t(e.Row)]);
            colRow.push_back(e.Row);
            colVal.push_back(e.Coef * rowScale[size_t(e.Row)]);
        }
        if (hi > lo + 1) return false;
        colStart[i + 1] = int32_t(colRow.size());
        // An off-diagonal entry of a diagonal block is taken once (the lower one).
        for (size_t p = 0; p < col.size(); ++p)
            for (size_t q = p; q < col.size(); ++q) {
                const int32_t rp = col[p].Row, rq = col[q].Row;
                pairSlot.push_back(normal.Slot(rowBlock[size_t(rp)], rowLocal[size_t(rp)], rowBlock[size_t(rq)],
                                               rowLocal[size_t(rq)]));
                pairW.push_back(colVal[size_t(colStart[i]) + p] * colVal[size_t(colStart[i]) + q]);
            }
        pairStart[i + 1] = int32_t(pairSlot.size());
    }
    std::vector<size_t> diagSlot(m);
    for (size_t r = 0; r < m; ++r) diagSlot[r] = normal.Slot(rowBlock[r], rowLocal[r], rowBlock[r], rowLocal[r]);
    const double costScale = std::max(NormInf(FCost), 1e-12);
    std::vector<double> c(n), u(nb), b(m);
    for (size_t i = 0; i < n; ++i) c[i] = FCost[size_t(order[i])] / costScale;
    double scaleX = 1;
    for (size_t i = 0; i < nb; ++i) scaleX = std::max(scaleX, u[i] = FUpper[size_t(order[i])]);
    scaleX = std::min(scaleX, 1e3);
    for (size_t r = 0; r < m; ++r) b[r] = FRhs[r] * rowScale[r];
    // The start: a bounded variable halfway, every other at a tenth of the largest bound;
    // the duals at 1. The upper bounds' w, v and their kin exist for the first nb only.
    std::vector<double> x(n), z(n, 1.0), w(nb), v(nb, 1.0), y(m, 0.0);
    for (size_t i = 0; i < n; ++i) x[i] = i < nb ? 0.5 * u[i] : std::max(1.0, 0.1 * scaleX);
    for (size_t i = 0; i < nb; ++i) w[i] = u[i] - x[i];
    const double complementary = double(n + nb);
    std::vector<double> rp(m), rd(n), ru(nb), theta(n), R(n), rhs(m), dx(n, 0.0), dz(n, 0.0), dw(nb, 0.0),
        dv(nb, 0.0), rxz(n), rwv(nb), invX(n), invW(nb);
    const double bNorm = 1 + NormInf(b), cNorm = 1 + NormInf(c);
    const int32_t* cs = colStart.data();
    const int32_t* cr = colRow.data();
    const double* cv = colVal.data();
    double* data = normal.Data().data();
    // A direction for the complementarity targets: the predictor's towards 0, the
    // corrector's towards Target with the predictor's second-order term taken off (the
    // predictor's direction still in dx, dz, dw, dv). Gives the longest steps that keep
    // the variables positive and, for the predictor, the sums the predicted gap is made of.
    struct TSums {
        double Primal = 1, Dual = 1, XdZ = 0, DxZ = 0, DxDz = 0;
    };
    const auto direction = [&](bool Corrector, double Target) {
        std::fill(rhs.begin(), rhs.end(), 0.0);
        for (size_t i = 0; i < n; ++i) {
            const double t = Corrector ? Target - x[i] * z[i] - dx[i] * dz[i] : -x[i] * z[i];
            rxz[i] = t;
            double r = rd[i] - t * invX[i];
            if (i < nb) {
                const double tw = Corrector ? Target - w[i] * v[i] - dw[i] * dv[i] : -w[i] * v[i];
                rwv[i] = tw;
                r += (tw - v[i] * ru[i]) * invW[i];
            }
            R[i] = r;
            const double q = theta[i] * r;
            for (int32_t e = cs[i]; e < cs[i + 1]; ++e) rhs[size_t(cr[e])] += cv[e] * q;
        }
        for (size_t r = 0; r < m; ++r) rhs[r] += rp[r];
        normal.Solve(rhs);
        TSums S;
        for (size_t i = 0; i < n; ++i) {
            double aty = 0;
            for (int32_t e = cs[i]; e < cs[i + 1]; ++e) aty += cv[e] * rhs[size_t(cr[e])];
            const double ddx = theta[i] * (aty - R[i]);
            const double ddz = (rxz[i] - z[i] * ddx) * invX[i];
            dx[i] = ddx, dz[i] = ddz;
            if (ddx < 0) S.Primal = std::min(S.Primal, -x[i] / ddx);
            if (ddz < 0) S.Dual = std::min(S.Dual, -z[i] / ddz);
            S.XdZ += x[i] * ddz, S.DxZ += ddx * z[i], S.DxDz += ddx * ddz;
            if (i < nb) {
                const double ddw = ru[i] - ddx;
                const double ddv = (rwv[i] - v[i] * ddw) * invW[i];
                dw[i] = ddw, dv[i] = ddv;
                if (ddw < 0) S.Primal = std::min(S.Primal, -w[i] / ddw);
                if (ddv < 0) S.Dual = std::min(S.Dual, -v[i] / ddv);
                S.XdZ += w[i] * ddv, S.DxZ += ddw * v[i], S.DxDz += ddw * ddv;
            }
        }
        return S;
    };
    // The last iterate that met the looser tolerances, for a method that stalls at the
    // limits of the arithmetic.
    std::vector<double> nearly;
    double sp = 0, sd = 0;  // the step of the iteration before, taken at the next one's start
    constexpr int32_t maxIterations = 100;
    for (int32_t it = 0; it < maxIterations; ++it) {
        FIterations = it + 1;
        // The step, the residuals (rp = b - A x, rd = c - Aᵀ y - z + v, ru = u - x - w),
        // the new scaling and the normal equations, in one pass.
        for (size_t r = 0; r < m; ++r) y[r] += sd * rhs[r], rp[r] = b[r];
        std::fill(normal.Data().begin(), normal.Data().end(), 0.0);
        double gap = 0, primal = 0, rdMax = 0, ruMax = 0;
        for (size_t i = 0; i < n; ++i) {
            const double xi = x[i] = std::max(x[i] + sp * dx[i], 1e-300);
            const double zi = z[i] = std::max(z[i] + sd * dz[i], 1e-300);
            double aty = 0;
            for (int32_t e = cs[i]; e < cs[i + 1]; ++e) {
                aty += cv[e] * y[size_t(cr[e])];
                rp[size_t(cr[e])] -= cv[e] * xi;
            }
            double r = c[i] - aty - zi;
            invX[i] = 1 / xi;
            double d = zi * invX[i];
            gap += xi * zi;
            if (i < nb) {
                const double wi = w[i] = std::max(w[i] + sp * dw[i], 1e-300);
                const double vi = v[i] = std::max(v[i] + sd * dv[i], 1e-300);
                r += vi;
                ru[i] = u[i] - xi - wi;
                ruMax = std::max(ruMax, std::abs(ru[i]));
                invW[i] = 1 / wi;
                d += vi * invW[i];
                gap += wi * vi;
            }
            rd[i] = r;
            rdMax = std::max(rdMax, std::abs(r));
            primal += c[i] * xi;
            const double th = theta[i] = 1 / d;
            for (int32_t k = pairStart[i]; k < pairStart[i + 1]; ++k) data[pairSlot[size_t(k)]] += th * pairW[size_t(k)];
        }
        const double pr = NormInf(rp) / bNorm, dr = rdMax / cNorm, ur = ruMax / (1 + scaleX);
        const double gr = gap / (1 + std::abs(primal));
        if (!std::isfinite(pr + dr + ur + gr)) break;
        // Feasible to a ten-millionth of the largest right-hand side and cost (the limit
        // the arithmetic holds near the optimum) and optimal to a billionth.
        if (pr < 1e-7 && dr < 1e-7 && ur < 1e-7 && gr < 1e-9) {
            nearly = x;
            break;
        }
        if (pr < 1e-6 && dr < 1e-6 && ur < 1e-6 && gr < 1e-8) nearly = x;
        const double mu = gap / complementary;
        // A small regularisation of every row: a row whose variables all lie at their
        // bounds near the optimum would otherwise make the equations nearly singular
        // and the dual direction wild.
        for (const size_t dslot : diagSlot) data[dslot] += 1e-9;
        normal.Factor();
        const TSums a = direction(false, 0);
        const double gapAff =
            gap + a.Primal * a.DxZ + a.Dual * a.XdZ + a.Primal * a.Dual * a.DxDz;
        const double ratio = std::max(gapAff, 0.0) / std::max(gap, 1e-300);
        const TSums s = direction(true, ratio * ratio * ratio * mu);
        // Towards the boundary, never onto it.
        const double eta = std::clamp(1 - mu, 0.9, 0.9999);
        sp = std::min(1.0, eta * s.Primal);
        sd = std::min(1.0, eta * s.Dual);
    }
    if (nearly.empty()) return false;
    for (size_t i = 0; i < n; ++i) X[size_t(order[i])] = nearly[i];
    return true;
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
        // The site's heat: the stores' net charge is made by the pieces of its curve, as
        // far as the inlets and the outlets reach.
        if (flows) {
            const int32_t row = lp.AddRow(s, 0);
            double in = 0, out = 0;
            for (size_t k = 0; k < K; ++k) {
                if (xv[k][size_t(s)] >= 0) lp.Add(row, xv[k][size_t(s)], 1), in += Stores[k].In[size_t(s)];
                if (yv[k][size_t(s)] >= 0) lp.Add(row, yv[k][size_t(s)], -1), out += Stores[k].Out[size_t(s)];
            }
            for (const auto& [price, mw] : st.Supply) {
                if (!(in > tiny)) break;
                if (mw > tiny) lp.Add(row, lp.AddVariable(s, price * h, std::min(mw, in)), -1);
                in -= mw;
            }
            for (const auto& [worth, mw] : st.Replace) {
                if (!(out > tiny)) break;
                if (mw > tiny) lp.Add(row, lp.AddVariable(s, -worth * h, std::min(mw, out)), 1);
                out -= mw;
            }
        }
        // Each content: the one before less its loss and outflow, plus the charge less
        // the discharge; what it cannot give (short: only where it loses or drains) or
        // hold (spilled: only where its room shrinks) at ShortWorth.
        for (size_t k = 0; k < K; ++k) {
            const TJointStore& S = Stores[k];
            const double keep = 1 - S.LossRatio[size_t(s)] * h;
            const double drawn = h * (S.LossEmpty[size_t(s)] + S.Drain[size_t(s)]);
            double rhs = -drawn;
            if (s == 1) rhs += keep * S.Start;
            const int32_t row = lp.AddRow(s, rhs);
            if (cv[k][size_t(s)] >= 0) lp.Add(row, cv[k][size_t(s)], 1);
            if (s > 1 && cv[k][size_t(s) - 1] >= 0) lp.Add(row, cv[k][size_t(s) - 1], -keep);
            if (xv[k][size_t(s)] >= 0) lp.Add(row, xv[k][size_t(s)], -h * S.EtaIn);
            if (yv[k][size_t(s)] >= 0) lp.Add(row, yv[k][size_t(s)], h / S.EtaOut);
            if (drawn > tiny) lp.Add(row, lp.AddVariable(s, ShortWorth * h, TStepLp::Unbounded), -h);
            const double before = s == 1 ? S.Start : S.Room[size_t(s) - 1];
            if (keep * before - drawn > S.Room[size_t(s)] + tiny)
                lp.Add(row, lp.AddVariable(s, ShortWorth * h, TStepLp::Unbounded), h);
        }
        // The wanted end content after the period's last step: below it short, at
        // ShortWorth (never above it: the content falls without a charge).
        if (s == last)
            for (size_t k = 0; k < K; ++k) {
                const TJointStore& S = Stores[k];
                const int32_t row = lp.AddRow(s, S.EndLow);
                if (cv[k][size_t(s)] >= 0) lp.Add(row, cv[k][size_t(s)], 1);
                if (S.EndLow > tiny) lp.Add(row, lp.AddVariable(s, ShortWorth, TStepLp::Unbounded), 1);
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
