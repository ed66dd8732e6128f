#pragma once
// Functions that report templates call, and the overprint flag they read.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace senvara::platform {

// An amount in whole fen (hundredths of a yuan) read from its decimal form of up to 15 significant digits
// (so 0.29 is 29 fen), rounded half away from zero, or with truncate cut after the fen (12.345 is 1234);
// nullopt when it is not a number or has more than 16 digits before the point.
std::optional<qint64> AmountToFen(double amount, bool truncate = false);

// The amount in Chinese capital numerals as cheques and receipts write it: "壹仟零壹元整", "壹佰元零伍分",
// "负壹拾贰元叁角整", "零元整". Empty when the amount is not a number or too large (a trillion yuan or more).
QString MoneyConverStr(double amount);

// A date ("yyyy-MM-dd" or "yyyy年M月d日") in Chinese words: "二零二三年三月五日" with the day when flag is 1,
// "二零二三年三月" otherwise; empty when the text is no such date.
QString DateConverStr(const QString &text, int flag);

// 1 while an overprint ("套打") is being laid out and printed, 0 otherwise. One flag for the whole program.
int IsTaoDa();
QString IsTaoDaStr(); // "1" or "0"

// Sets the overprint flag for its lifetime (restores the previous value).
class TOverprintScope {
public:
    TOverprintScope();
    ~TOverprintScope();
    TOverprintScope(const TOverprintScope &) = delete;
    TOverprintScope &operator=(const TOverprintScope &) = delete;

private:
    int m_previous;
};

} // namespace senvara::platform
