#include "formula/FormulaMask.h"

namespace kx {

namespace {

constexpr int kMaxStates = 129;     // 128 pattern elements and the end state
constexpr int kMaxSkipStates = 30;  // also the depth of the retry stack

[[noreturn]] void InvalidMask(const QString& mask, qsizetype index)
{
    throw EMaskException(QStringLiteral("'%1' is an invalid mask at (%2)").arg(mask).arg(index + 1));
}

}  // namespace

TMask::TMask(const QString& MaskValue)
{
    FSize = BuildMaskStates(MaskValue, false);
    if (FSize > kMaxStates)
        throw ERangeError();
    FMask.resize(static_cast<size_t>(FSize));
    BuildMaskStates(MaskValue, true);
}

int TMask::BuildMaskStates(const QString& mask, bool fill)
{
    const qsizetype n = mask.size();
    int count = 0;
    int skipCount = 0;
    bool skip = false;
    auto write = [&](qsizetype at) -> State* {
        if (skip && ++skipCount > kMaxSkipStates)
            InvalidMask(mask, at);
        State* s = nullptr;
        if (fill && count < FSize) {
            s = &FMask[static_cast<size_t>(count)];
            s->skip = skip;
        }
        skip = false;
        ++count;
        return s;
    };
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = mask[i].unicode();
        if (c == u'*') {
            skip = true;
            ++i;
        } else if (c == u'?') {
            // A "?" right after "*" is dropped: the skip already covers it.
            if (!skip) {
                if (State* s = write(i))
                    s->kind = Kind::AnyChar;
            }
            ++i;
        } else if (c == u'[') {
            ++i;
            bool negate = false;
            if (i < n && mask[i] == QLatin1Char('!')) {
                negate = true;
                ++i;
            }
            std::bitset<256> set;
            bool any = false;
            bool havePrev = false;
            char16_t prev = 0;
            while (i < n && mask[i] != QLatin1Char(']')) {
                const char16_t u = mask[i].unicode();
                if (u == u'-') {
                    if (!havePrev)
                        InvalidMask(mask, i);
                    ++i;
                    if (i >= n)
                        InvalidMask(mask, i);
                    const char16_t last = mask[i].unicode();
                    for (uint32_t m = prev; m <= last; ++m)
                        set.set(m & 0xFF);
                    any = true;
                    ++i;
                } else {
                    set.set(u & 0xFF);
                    prev = u;
                    havePrev = true;
                    any = true;
                    ++i;
                }
            }
            // Unclosed or empty: the error points at the "]" or the end.
            if (i >= n || !any)
                InvalidMask(mask, i);
            ++i;  // the "]"
            if (State* s = write(i - 1)) {
                s->kind = Kind::Set;
                s->negate = negate;
                s->set = set;
            }
        } else {
            if (State* s = write(i)) {
                s->kind = Kind::Literal;
                s->literal = c;
            }
            ++i;
        }
    }
    if (State* s = write(n))
        s->kind = Kind::End;
    return count;
}

bool TMask::MatchMaskFrom(const QString& text, int& p, int i, int* stackPos, int* stackState, int& sp) const
{
    const int n = static_cast<int>(text.size());
    auto unit = [&](int k) -> char16_t { return k < n ? text[k].unicode() : char16_t(0); };
    auto holds = [&](const State& s, int k) -> bool {
        const char16_t u = unit(k);
        switch (s.kind) {
        case Kind::Literal:
            return k < n && u == s.literal;
        case Kind::End:
            return k >= n;
        case Kind::AnyChar:
            return k < n;
        case Kind::Set: {
            const bool member = k < n && u < 256 && s.set.test(u);
            return member != s.negate && k < n;
        }
        }
        return false;
    };
    for (; i < FSize; ++i) {
        const State& s = FMask[static_cast<size_t>(i)];
        if (s.skip) {
            while (p < n && !holds(s, p))
                ++p;
            if (p < n && sp < kMaxSkipStates) {
                stackPos[sp] = p + 1;
                stackState[sp] = i;
                ++sp;
            }
        }
        if (!holds(s, p))
            return false;
        ++p;
    }
    return true;
}

bool TMask::Matches(const QString& Filename) const
{
    int stackPos[kMaxSkipStates];
    int stackState[kMaxSkipStates];
    int sp = 0;
    int p = 0;
    if (MatchMaskFrom(Filename, p, 0, stackPos, stackState, sp))
        return true;
    while (sp > 0) {
        --sp;
        p = stackPos[sp];
        if (MatchMaskFrom(Filename, p, stackState[sp], stackPos, stackState, sp))
            return true;
    }
    return false;
}

bool MatchWildcard(const QString& Filename, const QString& MaskValue)
{
    return TMask(MaskValue).Matches(Filename);
}

}  // namespace kx
