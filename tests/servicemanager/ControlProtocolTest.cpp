// The control datagrams and switches as texts: what each one asks for, and why a datagram is dropped.
#include "servicemanager/ControlProtocol.h"

#include "support/TestEnv.h"
#include "util/TextScramble.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace senvara::servicemanager;
using namespace senvara::util;

namespace {

// Kept as bytes because the request functions take it so; the tests turn it into a QString where
// ScrambleText is called with text.
const QByteArray kKey = "Kq7vR2mXw9LpT4sZ";
// The mixed case is needed: one row below upper-cases the password and expects it to be refused,
// which an all-capitals password would not show.
const QString kPassword = QStringLiteral("Site-Pass;1");

// The cases fit a search in the list "/S,/T,/D", where the switches begin at positions 0, 3 and 6,
// and any other position means no action. "/S,/T" is found at 0 and starts, while "S" is found at
// 1 and does nothing.
TEST(ControlProtocol, TheFirstArgumentIsLookedUpByWhereItFirstOccursInTheSwitchList)
{
    struct Case {
        QString argument;
        TSwitchAction action;
    };
    // Empty text and "/" both occur first at position 0, so they start as "/S" does. "/S/" and
    // "/D,/S,/T" hold only known switches but do not occur in the list as written, so they give
    // None. Blanks and letter case do not count.
    const Case cases[] = {
        {QString(), TSwitchAction::Start},
        {QStringLiteral("/S"), TSwitchAction::Start},
        {QStringLiteral("/s"), TSwitchAction::Start},
        {QStringLiteral("  /s \t"), TSwitchAction::Start},
        {QStringLiteral("/"), TSwitchAction::Start},
        {QStringLiteral("/S,/T"), TSwitchAction::Start},
        {QStringLiteral("/t"), TSwitchAction::Stop},
        {QStringLiteral("/T,/D"), TSwitchAction::Stop},
        {QStringLiteral("/d"), TSwitchAction::Shutdown},
        {QStringLiteral("/D"), TSwitchAction::Shutdown},
        {QStringLiteral("S"), TSwitchAction::None},
        {QStringLiteral("T"), TSwitchAction::None},
        {QStringLiteral("D"), TSwitchAction::None},
        {QStringLiteral(","), TSwitchAction::None},
        {QStringLiteral("/X"), TSwitchAction::None},
        {QStringLiteral("/S/"), TSwitchAction::None},
        {QStringLiteral("/D,/S,/T"), TSwitchAction::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SwitchAction(c.argument), c.action) << c.argument.toStdString();
}

// The same kind of search as for the switches, so a command may be shortened as long as its first
// occurrence is at the beginning of a word.
TEST(ControlProtocol, CommandsAreLookedUpByWhereTheyFirstOccurInTheCommandList)
{
    struct Case {
        QString text;
        TControlCommand command;
    };
    // With a list that begins "HELLO,STARTUP", "S" and "ST" are first met at position 6 and mean
    // Startup; "STO" is the shortest form that reaches Stop. "T" is first met at 7, inside
    // STARTUP, and "O" at 4, inside HELLO, so both give None. Unlike the empty switch, an empty
    // command is None.
    const Case cases[] = {
        {QStringLiteral("HELLO"), TControlCommand::Hello},
        {QStringLiteral("H"), TControlCommand::Hello},
        {QStringLiteral("HELL"), TControlCommand::Hello},
        {QStringLiteral("HELLO,STARTUP"), TControlCommand::Hello},
        {QStringLiteral("STARTUP"), TControlCommand::Startup},
        {QStringLiteral("S"), TControlCommand::Startup},
        {QStringLiteral("ST"), TControlCommand::Startup},
        {QStringLiteral("STA"), TControlCommand::Startup},
        {QStringLiteral("START"), TControlCommand::Startup},
        {QStringLiteral("STOP"), TControlCommand::Stop},
        {QStringLiteral("STO"), TControlCommand::Stop},
        {QStringLiteral("SHUTDOWN"), TControlCommand::Shutdown},
        {QStringLiteral("SH"), TControlCommand::Shutdown},
        {QStringLiteral("SHUT"), TControlCommand::Shutdown},
        {QStringLiteral("T"), TControlCommand::None},
        {QStringLiteral("O"), TControlCommand::None},
        {QStringLiteral(","), TControlCommand::None},
        {QStringLiteral("STOPS"), TControlCommand::None},
        {QStringLiteral("hello"), TControlCommand::None}, // the receiver upper-cases first
        {QString(), TControlCommand::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LookupCommand(c.text), c.command) << c.text.toStdString();
}

TEST(ControlProtocol, RequestsAreAcceptedWhateverTheSeedCaseOrBlanksAroundTheCommand)
{
    // No seed is given here, whereas two cases below pass the seeds 0 and 255, the ends of one
    // byte.
    const QByteArray pw = ScrambleText(kPassword, QString::fromLatin1(kKey)).toLatin1();
    struct Case {
        QByteArray datagram;
        int replyPort;
        TControlCommand command;
    };
    // The ports 1 and 65535 are the ends of the accepted range. The scrambled field is hex text,
    // so its lower-case form is accepted too. The case with a zero byte gives its length
    // explicitly, because a plain literal would end at that byte and the rest would never be in
    // the datagram.
    const Case cases[] = {
        {"20088\t" + pw + "\tHELLO", 20088, TControlCommand::Hello},
        {"1\t" + pw + "\tstop", 1, TControlCommand::Stop},
        {"65535\t" + pw + "\t  Stop \r\n", 65535, TControlCommand::Stop},
        {"20088\t" + pw.toLower() + "\tshutdown", 20088, TControlCommand::Shutdown},
        {"20088\t" + ScrambleText(kPassword.toLatin1(), kKey, 0) + "\tSTA", 20088, TControlCommand::Startup},
        {"20088\t" + ScrambleText(kPassword.toLatin1(), kKey, 255) + "\tSTARTUP", 20088, TControlCommand::Startup},
        // The text ends at a zero byte.
        {"20088\t" + pw + QByteArray("\tHELLO\0\tjunk", 11), 20088, TControlCommand::Hello},
        {BuildControlRequest(kPassword, kKey, QStringLiteral("SHUTDOWN")), 20088, TControlCommand::Shutdown},
    };
    for (const Case &c : cases) {
        // Starts as a fault, so the None expected below proves that the parser sets it on success.
        TRequestFault why = TRequestFault::Size;
        const std::optional<TControlRequest> r = ParseControlRequest(c.datagram, kPassword, kKey, &why);
        // Must be fatal, since r is dereferenced next.
        ASSERT_TRUE(r.has_value()) << c.datagram.toStdString() << " fault " << int(why);
        EXPECT_EQ(r->replyPort, c.replyPort);
        EXPECT_EQ(r->command, c.command);
        EXPECT_EQ(why, TRequestFault::None);
    }
}

// Apart from the random bytes, each datagram is checked for its exact fault as well as its
// refusal, so a change in the order of the parser's checks can show up here.
TEST(ControlProtocol, MalformedOrUnauthorisedRequestsAreDroppedForTheirOwnReason)
{
    const QString key = QString::fromLatin1(kKey);
    const QByteArray pw = ScrambleText(kPassword, key).toLatin1();
    struct Case {
        const char *what;
        QByteArray datagram;
        TRequestFault fault;
    };
    // The oversized datagram is a valid request filled up with blanks: 6 bytes of port and TAB,
    // the password, 6 of TAB and HELLO, then blanks to 1025. Blanks after a command are accepted
    // elsewhere, so only the size can refuse it. In the zero byte case the literal is split,
    // because "\020" would be read as one octal escape. Cutting 4 hex digits leaves a field that
    // still decodes, hence WrongPassword and not NotScrambled.
    const Case cases[] = {
        {"empty", QByteArray(), TRequestFault::Size},
        {"1025 bytes", "20088\t" + pw + "\tHELLO" + QByteArray(1025 - 12 - pw.size(), ' '), TRequestFault::Size},
        {"a zero byte first",
         QByteArray("\0"
                    "20088\t",
                    7) +
             pw + "\tHELLO",
         TRequestFault::ReplyPort},
        {"no TAB", "20088", TRequestFault::ReplyPort},
        {"starts with TAB", "\t" + pw + "\tHELLO", TRequestFault::ReplyPort},
        {"reply port 0", "0\t" + pw + "\tHELLO", TRequestFault::ReplyPort},
        {"negative reply port", "-5\t" + pw + "\tHELLO", TRequestFault::ReplyPort},
        {"reply port a word", "abc\t" + pw + "\tHELLO", TRequestFault::ReplyPort},
        {"reply port above 65535", "65536\t" + pw + "\tHELLO", TRequestFault::ReplyPort},
        {"empty password field", "20088\t\tHELLO", TRequestFault::PasswordField},
        {"nothing after the password", "20088\t" + pw, TRequestFault::PasswordField},
        {"password field not hex", "20088\tsa2024\tHELLO", TRequestFault::NotScrambled},
        {"password field a bare seed", "20088\t" + pw.left(2) + "\tHELLO", TRequestFault::NotScrambled},
        {"password cut short", "20088\t" + pw.left(pw.size() - 4) + "\tHELLO", TRequestFault::WrongPassword},
        {"another key", "20088\t" + ScrambleText(kPassword, QStringLiteral("AnotherKey123456")).toLatin1() + "\tHELLO",
         TRequestFault::WrongPassword},
        {"password in another case", "20088\t" + ScrambleText(kPassword.toUpper(), key).toLatin1() + "\tHELLO",
         TRequestFault::WrongPassword},
        {"no command", "20088\t" + pw + "\t", TRequestFault::NoCommand},
        {"blank command", "20088\t" + pw + "\t \r\n", TRequestFault::NoCommand},
        {"T", "20088\t" + pw + "\tT", TRequestFault::UnknownCommand},
        {"O", "20088\t" + pw + "\to", TRequestFault::UnknownCommand},
        {"comma", "20088\t" + pw + "\t,", TRequestFault::UnknownCommand},
        {"unknown word", "20088\t" + pw + "\tRESTART", TRequestFault::UnknownCommand},
    };
    for (const Case &c : cases) {
        // Starts as None, so a refusal that sets no reason fails the comparison.
        TRequestFault why = TRequestFault::None;
        EXPECT_FALSE(ParseControlRequest(c.datagram, kPassword, kKey, &why).has_value()) << c.what;
        EXPECT_EQ(why, c.fault) << c.what;
    }
    // Random bytes of every length up to past the limit: dropped, never a crash.
    const quint32 seed = testenv::RandomSeed();
    QRandomGenerator random(seed);
    // Steps from 0 to 1099, so both the empty datagram and sizes beyond the refused 1025 are
    // tried.
    for (int size = 0; size < 1100; size += 7) {
        QByteArray noise(size, '\0');
        // The bound is exclusive, so the values run from 0 to 255 and cover zero bytes and TABs.
        for (char &b : noise)
            b = char(random.bounded(256));
        // The fault is left out here, as random bytes may fail at different checks. The seed is
        // printed so that a failing run can be repeated.
        EXPECT_FALSE(ParseControlRequest(noise, kPassword, kKey).has_value())
            << "seed " << seed << ", " << size << " bytes";
    }
}

// The host and port are joined by a colon into Data Source, and the values follow in a fixed order
// that the whole-text comparison pins down.
TEST(ControlProtocol, HelloAnswersTheConnectionStringOfTheProgramWithValuesQuotedWhereNeeded)
{
    EXPECT_EQ(HelloConnectionText(QStringLiteral("192.168.1.20"), 7878, QStringLiteral("master"), QStringLiteral("sa"),
                                  QStringLiteral("p1")),
              QStringLiteral("Provider=PostgreSQL;Data Source=192.168.1.20:7878;Initial Catalog=master;User ID=sa;"
                             "Password=p1"));
    // A blank inside a value needs no quotes, as the catalog name shows. The password has a
    // leading blank, a semicolon and a double quote, so it is put in double quotes and its own
    // quote is doubled; otherwise the semicolon would end the value early.
    EXPECT_EQ(HelloConnectionText(QStringLiteral("10.0.0.5"), 15432, QStringLiteral("工地 库"), QStringLiteral("sa"),
                                  QStringLiteral(" a;b\"c")),
              QStringLiteral("Provider=PostgreSQL;Data Source=10.0.0.5:15432;Initial Catalog=工地 库;User ID=sa;"
                             "Password=\" a;b\"\"c\""));
}

} // namespace
