#include "util/Pinyin.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace senvara::util {

namespace {

// First-level hanzi (lead bytes B0..D7) are ordered by reading: each initial covers one range of codes.
struct Level1Range {
    char initial;
    unsigned short from;
    unsigned short to;
};
constexpr Level1Range kLevel1[] = {
    {'A', 0xB0A1, 0xB0C4}, {'B', 0xB0C5, 0xB2C0}, {'C', 0xB2C1, 0xB4ED}, {'D', 0xB4EE, 0xB6E9}, {'E', 0xB6EA, 0xB7A1},
    {'F', 0xB7A2, 0xB8C0}, {'G', 0xB8C1, 0xB9FD}, {'H', 0xB9FE, 0xBBF6}, {'J', 0xBBF7, 0xBFA5}, {'K', 0xBFA6, 0xC0AB},
    {'L', 0xC0AC, 0xC2E7}, {'M', 0xC2E8, 0xC4C2}, {'N', 0xC4C3, 0xC5B5}, {'O', 0xC5B6, 0xC5BD}, {'P', 0xC5BE, 0xC6D9},
    {'Q', 0xC6DA, 0xC8BA}, {'R', 0xC8BB, 0xC8F5}, {'S', 0xC8F6, 0xCBF9}, {'T', 0xCBFA, 0xCDD9}, {'W', 0xCDDA, 0xCEF3},
    {'X', 0xCEF4, 0xD1B8}, {'Y', 0xD1B9, 0xD4D0}, {'Z', 0xD4D1, 0xD7FE},
};
// 参 sits among the C readings but is mostly read "shen" in names of materials and parameters.
constexpr unsigned short kShenCode = 0xB2CE;

// Second-level hanzi (lead bytes D8..F7) are ordered by radical: one row per lead byte, one letter per trail
// byte A1..FE: the initial of the character's first reading in a pinyin dictionary (checked letter by letter;
// a polyphone may carry the initial of another of its readings). Three codes have no reading here (blank).
constexpr const char *kLevel2[32] = {
    /* D8 */ "CJWGNSPGCGNEGYPBTYYZDXYKYGTZJNMJQMBSGZSCYJSYYFPGKBZGYDYWJKGKLJSWKPJQHYJWRDZLSGMRYPYWWCCKZNKYDG",
    /* D9 */ "TTNJJEYKKZYTCJNMCYLQLYPYQFQRPZSLWBTGKJFYXJWZLTBNCXJJJJZXDTTSQZYCDXXHGCKBPHFFSSTYBGMXLPBYLLBHLX",
    /* DA */ "SMZMYJHSOJNGHDZQYKLGJHSGQZHXQGKEZZWYSCSCJXYEYXADZPMDSSMZJZQJYZCJJFWQJBDZBXGZNZCPWHKXHQKMWFBPBY",
    /* DB */ "DTJZZKQHYLYGXFPTYJYYZPSZLFCHMQSHGMXXSXJYKDCSBBQBEFSJYHXWGZKPYLQBGLDLCCTNMAYDDKSSNGYCSGXLYZAYPN",
    /* DC */ "PTSDKDYLHGYMYLCXPYAJNDQJWXQXFYYFJLEJBZRXCCQWQQSBZKYMGPLBMJRQCFLNYMYQMSQYRBCJTHZTQFRXQHXMJJCJLX",
    /* DD */ "QGJMSHZKBSWYEMYLTXFSYDSGLYCJQXSJNQBSCTYHBFTDCYZDJWYGHQFRXWCKQKXEBPTLPXJZSRMEBWHJLBJSLYYSMDXLCL",
    /* DE */ "QKXLHXJRZJMFQHXHWYWSBHTRXXGLHQHFNMGYKLDYXZPWLGGSMTCFPAJJZYLJTYANJGBJPLQGDZYQYAXBKYSECJSZNSLYZH",
    /* DF */ "ZXLZCGHPXZHZNYTDSBCJKDLZAYFMYDLEBBGQYZKXGLDNDNYSKJSHDLYXBCGHXYPKDJMMZNGMMCLGWZSZXZJFZNMLZZTHCS",
    /* E0 */ "YDBDLLSCDDNLKJYKJSYCJLKOHQASDKNHCSGANHDAASHTCPLCPQYBSDMPJLPCJOQLCDHJJYSPRCHNWNNLHLYYQYHWZPTCZG",
    /* E1 */ "WWMZFFJQQQQYXACLBHKDJXDGMMYDJXZLLSYGXGKJRYWZWYCLZMSSJZLDBYDCPCXYHLXCHYZJQSQQAGMNYXPFRKSSBJLYXY",
    /* E2 */ "SYGLNSCMHCWWMNZJJLXXHCHSYZ TTXRYCYXBYHCSMXJSZNPWGPXXTAYBGAJCXLYXDCCWZOCWKCCSBNHCPDYZNFCYYTYCKX",
    /* E3 */ "KYBSQKKYTQQXFCWCHCYKELZQBSQYJQCCLMTHSYWHMKTLKJLYCXWHEQQHTQHPPQSQSCFYMMDMGBWHWLGSLLYSDLMLXPTHMJ",
    /* E4 */ "HWLJZYHZJXHTXJLHXRSWLWZJCBXMHZQXSDZPMGFCSGLSXYMJSHXPJXWMYQKSMYPLRTHBXFTPMHYXLCHLHLZYLXGSSSSTCL",
    /* E5 */ "SLDCLRPBHZHXYYFHBMGDMYCNQQWLQHJJCYWJZYEJJDHPBLQXTQKWHLCHQXAGTLXLJXMSLXHTZKZJECXJCJNMFBYCSFYWYB",
    /* E6 */ "JZGNYSDZSQYRSLJPCLPWXSDWEJBJCBCNAYTWGMPAPCLYQPCLZXSBNMSGGFNZJJBZSFZYNDXHPLQKZCZWALSBCCJXSYZHWK",
    /* E7 */ "YPSGXFZFCDKHJGXTLQFSGDSLQWZKXTMHSBGZMJZRGLYJBPMLMSXLZJQQHZYJCZYDJWBMJKLDDPMJEGXYHYLXHLQYQHKYCW",
    /* E8 */ "CJMYYXNATJHYCCXZPCQLBZWWYTWBQCMLPMYRJCCCXFPZNZZLJPLXXYZTZLGDLDCKLYRZZGQTGJHHGJLJAXFGFJZSLCFDQZ",
    /* E9 */ "LCLGJDJCSNCLLJPJQDCCLCJXMYZFTSXGCGSBRZXJQQCTZHGYQTJQQLZXJYLYLBCYAMCSTYLPDJBYREGKLZYZHLYSZQLZNW",
    /* EA */ "CZCLLWJQJJJKDGJZOLBBZPPGLGHTGZXYGHZMYCNQSYCYHBHGXKAMTXYXNBSKYZZGJZLQJDFCJXDYGJQJJPMGWGJJJPKQSB",
    /* EB */ "GBMMCJSSCLPQPDXCDYYKYPCJDDYYGYWRHJRTGZNYQLDKLJSZZGZQZJGDYKSHPZMTLCPWNJAFYZDJCNMWESCYGLBTZCGMSS",
    /* EC */ "LLYXQSXSBSJSBBSGGHFJLYPMZJNLYYWDQSHZXTYYWHMCYHYWDBXBTLMSYYYFSXJCHDXXLHJHF SXZQHFZMZCZTQCXZXRTT",
    /* ED */ "DJHNNYZQQMTQDMMGYYDXMJGDHCDYZBFFALLZTDLTFXMXQZDNGWQDBDCZJDXBZGSQQDDJCMBKZFFXMKDMDSYYSZCMLJDSYN",
    /* EE */ "SPRSKMKMPCKLGDBQTFZSWTFGGLYPLLJZHGJJGYPZLTCSMCNBTJBQFKTHBYZGKPBBYMTDSSXTBNPDKLEYCJNYCDYKZDDHQH",
    /* EF */ "SDZSCTARLLTKZLGECLLKJLQJAQNBDKKGHPJTZQKSECSHALQFMMGJNLYJBBTMLYZXDCJPLDLPCQDHZYCBZSCZBZMSLJFLKR",
    /* F0 */ "ZJSNFRGJHXPDHYJYBZGDLQCSEZGXLBLHYXTWMABCHECMWYJYZLLJJYHLGNDJLSLYGKDZPZXJYYZLWCXSZFGWYYDLYHCLJS",
    /* F1 */ "CMBJHBLYZLYCBLYDPDQYSXQZBYTDKYYJYYCNRJMPDJGKLCLJBCTBJDDBBLBLCZQRPPXJCGLZCSHLTOLJNMDDDLNGKAQHQH",
    /* F2 */ "JHYKHEZNMSHRP QQJCHGMFPRXHJGDYCHGKLYRZQLCYQJNZSQTKQJYMSZSWLCFQQQXYFGGYPTQWLMCRNFKKFSYYLQBMQAMM",
    /* F3 */ "MYXCTPSHCPTXXZZSMPHPSHMCLMLDQFYQXSZYJDJJZZHQPDSZGLSTJBCKBXYQZJSGPSXQZQZRQTBDKYXZKHHGFLBCSMDLDG",
    /* F4 */ "DZDBLZYYCXNNCSYBZBFGLZZXSWMSCCMQNJQSBDQSJTXXMBLTXZCLZSHZCXRQJGJYLXZFJPHYMZQQYDFQJJLZZNZJCDGZYG",
    /* F5 */ "CTXMZYSCTLKPHTXHTLBJXJLXSCDQXCBBTJFQZFSLTJBTKQBXXJJLJCHCZDBZJDCZJDCPRNPQCJPFCZLCLZXZDMXMPHJSGZ",
    /* F6 */ "GSZZQLYLWTJPFSYAXMCJBTZYYCWMYTCSJJLQCQLWZMALBXYFBPNLSFHTGJWEJJXXGLLJSTGSHJQLZFKCGNNDSZFDEQFHBS",
    /* F7 */ "AQTGYLBXMMYGSZLDYDQMJJRGBJTKGDHGKBLQKBDMBYLXWCXYTTYBKMRTJZXQJBHLMHMJJZMQASLDCYXYQDLQCAFYWYXQHZ"};

char Level1Lookup(unsigned short code)
{
    if (code == kShenCode)
        return 'S';
    for (const auto &r : kLevel1)
        if (code >= r.from && code <= r.to)
            return r.initial;
    return 0;
}

// The initial of a lead byte whose codes A1..FE all fall into one row, or 0 when the lead byte is split.
char WholeRowInitial(unsigned char lead)
{
    const char first = Level1Lookup(static_cast<unsigned short>(lead << 8 | 0xA1));
    const char last = Level1Lookup(static_cast<unsigned short>(lead << 8 | 0xFE));
    // the exception sits inside lead B2, which is split anyway
    return first == last ? first : 0;
}

struct IconvCloser {
    void operator()(void *cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// GB2312 code -> Unicode for every two-byte code, built once with iconv; from it the initial of every BMP
// character that GB2312 holds.
struct UnicodeTables {
    std::array<char, 0x10000> initial{};      // 0: no initial (or not in GB2312)
    std::array<unsigned short, 0x10000> gb{}; // GB2312 code of a character, 0 when it has none
    UnicodeTables()
    {
        iconv_t cd = iconv_open("UCS-2LE", "GB2312");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return;
        std::unique_ptr<void, IconvCloser> guard(cd);
        for (unsigned lead = 0xA1; lead <= 0xF7; ++lead) {
            for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                unsigned char out[4] = {};
                char *inp = in;
                char *outp = reinterpret_cast<char *>(out);
                size_t inLeft = 2, outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 || outLeft != 2)
                    continue;
                const unsigned short u = static_cast<unsigned short>(out[0] | out[1] << 8);
                if (u < 0x80 || gb[u] != 0)
                    continue;
                gb[u] = static_cast<unsigned short>(lead << 8 | trail);
                initial[u] = PinyinInitial(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
            }
        }
    }
};

const UnicodeTables &Tables()
{
    static const UnicodeTables tables;
    return tables;
}

} // namespace

char PinyinInitial(unsigned char lead, unsigned char trail)
{
    if (lead >= 0xB0 && lead <= 0xD7) {
        if (const char whole = WholeRowInitial(lead))
            return whole;
        if (trail < 0xA1 || trail > 0xFE)
            return 0;
        return Level1Lookup(static_cast<unsigned short>(lead << 8 | trail));
    }
    if (lead >= 0xD8 && lead <= 0xF7) {
        if (trail < 0xA1 || trail > 0xFE)
            return 0;
        const char c = kLevel2[lead - 0xD8][trail - 0xA1];
        return c == ' ' ? 0 : c;
    }
    return 0;
}

QByteArray PinyinInitialsGb(const QByteArray &gb)
{
    QByteArray out;
    out.reserve(gb.size());
    const int n = gb.size();
    int i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(gb[i]);
        if (b >= 0xA0 && i + 1 < n) {
            if (const char c = PinyinInitial(b, static_cast<unsigned char>(gb[i + 1])))
                out.append(c);
            i += 2;
        } else {
            out.append(static_cast<char>(b));
            ++i;
        }
    }
    return out;
}

QString PinyinInitials(const QString &text)
{
    const auto &t = Tables();
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80)
            out.append(ch);
        else if (const char c = t.initial[u])
            out.append(QLatin1Char(c));
    }
    return out;
}

bool MatchesTypedInitials(const QString &value, const QString &typed, bool anywhere)
{
    const QString text = typed.trimmed().toUpper();
    if (text.isEmpty())
        return true;
    bool wide = false;
    for (const QChar ch : text)
        wide = wide || ch.unicode() >= 0x80;
    if (wide)
        return text.at(0).unicode() >= 0x80 && value.toUpper().contains(text);
    const QString initials = PinyinInitials(value).toUpper();
    return anywhere ? initials.contains(text) : initials.startsWith(text);
}

QByteArray ToGb2312(const QString &text)
{
    const auto &t = Tables();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out.append(static_cast<char>(u));
        } else if (const unsigned short code = t.gb[u]) {
            out.append(static_cast<char>(code >> 8));
            out.append(static_cast<char>(code & 0xFF));
        }
    }
    return out;
}

} // namespace senvara::util
