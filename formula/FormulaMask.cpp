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

bool TMask::Holds(const State& s, const QString& text, int k)
{
    const int n = static_cast<int>(text.size());
    switch (s.kind) {
    case Kind::Literal:
        return k < n && text[k].unicode() == s.literal;
    case Kind::End:
        return k >= n;
    case Kind::AnyChar:
        return k < n;
    case Kind::Set: {
        if (k >= n)
            return false;
        const char16_t u = text[k].unicode();
        const bool member = u < 256 && s.set.test(u);
        return member != s.negate;
    }
    }
    return false;
}

// Every state but the end one matches exactly one unit, and a skip flag lets
// any units come before its state. So when a later skip state is reached, no
// other choice for the skips before it can help: only the last skip has to be
// retried, one unit further each time. Same answers as trying every retry
// point, in at most (text length + 1) x states steps.
bool TMask::Matches(const QString& Filename) const
{
    const int n = static_cast<int>(Filename.size());
    int p = 0;
    int i = 0;
    int retryState = -1, retryPos = 0;
    for (;;) {
        const State& s = FMask[static_cast<size_t>(i)];
        if (s.skip && retryState != i) {
            retryState = i;
            retryPos = p;
        }
        if (s.kind == Kind::End) {
            if (s.skip || p >= n)
                return true;
        } else if (Holds(s, Filename, p)) {
            ++p;
            ++i;
            continue;
        }
        // Let the last skip swallow one more unit.
        if (retryState < 0 || retryPos >= n)
            return false;
        ++retryPos;
        p = retryPos;
        i = retryState;
    }
}

bool MatchWildcard(const QString& Filename, const QString& MaskValue)
{
    return TMask(MaskValue).Matches(Filename);
}

}  // namespace kx
