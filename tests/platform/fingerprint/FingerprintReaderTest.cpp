/*
 * Exercises fingerprint enrolment, capture and matching without a device, by pressing named
 * fingers on a scripted reader. A reader has to be started, then told to enrol or capture, before
 * a press has any effect. Results come back through the reader's hooks, which Recorder turns into
 * a list of texts, so the tests can compare both the order and the content of what was reported.
 * The first test instead takes whatever reader the factory function creates, with and without an
 * installed factory.
 */
#include "platform/fingerprint/FingerprintReader.h"

#include "platform/fingerprint/ScriptedFingerprintReader.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace senvara::platform;

namespace {

// What the hooks of a reader reported, as text.
struct Recorder {
    QStringList events;
    // The hooks hold this object's address and a reference to the reader, so the recorder must
    // stay where it is, and alive, while presses arrive.
    explicit Recorder(TFingerprintReader &r)
    {
        r.OnFeatureInfo = [this, &r](int q) {
            // PressesLeft() is read inside the hook, so the text shows the count after this press
            // was taken into account: the first good press of three reads "left 2".
            events << QStringLiteral("press %1 left %2").arg(q).arg(r.PressesLeft());
        };
        r.OnEnroll = [this, &r](bool ok, const QByteArray &tpl) {
            events << QStringLiteral("enrol %1 %2").arg(ok).arg(r.EncodeTemplate(tpl));
        };
        r.OnCapture = [this](bool ok) { events << QStringLiteral("capture %1").arg(ok); };
    }
};

TEST(FingerprintReader, WithoutAReaderNothingStartsAndTheReasonIsGiven)
{
    std::unique_ptr<TFingerprintReader> reader = CreateFingerprintReader();
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->Start());
    EXPECT_FALSE(reader->IsReady());
    EXPECT_FALSE(reader->ErrorText().isEmpty());
    // Enrolling on a reader that failed to start must leave it idle.
    reader->BeginEnroll(3);
    EXPECT_FALSE(reader->IsEnrolling());

    // An installed factory is used for its scope only.
    {
        TFingerprintReaderFactoryScope scope([] { return std::make_unique<TScriptedFingerprintReader>(); });
        EXPECT_TRUE(CreateFingerprintReader()->Start());
    }
    EXPECT_FALSE(CreateFingerprintReader()->Start());
}

TEST(FingerprintReader, ScriptedEnrolmentCountsGoodPressesOfOneFinger)
{
    TScriptedFingerprintReader reader;
    Recorder rec(reader);
    reader.Press(QStringLiteral("A")); // not started: nothing
    ASSERT_TRUE(reader.Start());
    reader.BeginEnroll(3);
    reader.Press(QStringLiteral("A"));
    reader.Press(QStringLiteral("A"), 5); // poor: reported, not counted
    reader.Press(QStringLiteral("A"));
    reader.Press(QStringLiteral("A"));
    const QString text = TScriptedFingerprintReader::TemplateTextOf(QStringLiteral("A"));
    // Traced from three presses: good leaves 2, the poor one stays at 2, then 1 and 0. The
    // enrolment result follows the last press report and carries the same template text that the
    // finger's name gives.
    EXPECT_EQ(rec.events, QStringList({QStringLiteral("press 0 left 2"), QStringLiteral("press 5 left 2"),
                                       QStringLiteral("press 0 left 1"), QStringLiteral("press 0 left 0"),
                                       QStringLiteral("enrol 1 ") + text}));
    EXPECT_FALSE(reader.IsEnrolling());
    EXPECT_FALSE(reader.LastImage().isNull());
    EXPECT_EQ(reader.LastImage().width(), kFingerprintImageSize);

    // Presses of two fingers make no template.
    rec.events.clear();
    // The reader is still started from the first enrolment, so a new one can begin at once.
    reader.BeginEnroll(2);
    reader.Press(QStringLiteral("A"));
    reader.Press(QStringLiteral("B"));
    // The trailing space belongs to the expected text: a failed enrolment passes a template that
    // encodes to nothing.
    EXPECT_EQ(rec.events.last(), QStringLiteral("enrol 0 "));
}

TEST(FingerprintReader, CapturedFingerMatchesOnlyItsOwnTemplate)
{
    TScriptedFingerprintReader reader;
    Recorder rec(reader);
    ASSERT_TRUE(reader.Start());
    reader.Press(QStringLiteral("A")); // neither enrolling nor capturing
    EXPECT_TRUE(rec.events.isEmpty());
    reader.BeginCapture();
    reader.Press(QStringLiteral("李四-右手食指"));
    EXPECT_EQ(rec.events, QStringList(QStringLiteral("capture 1")));
    const QString captured = reader.CapturedTemplateText();
    struct Case {
        QString stored;
        bool match;
    };
    // Besides another finger's template, stored texts that are empty or not a usable template must
    // count as no match.
    const Case cases[] = {
        {TScriptedFingerprintReader::TemplateTextOf(QStringLiteral("李四-右手食指")), true},
        {TScriptedFingerprintReader::TemplateTextOf(QStringLiteral("张三")), false},
        {QString(), false},
        {QStringLiteral("SVFP1:%%%"), false},
        {QStringLiteral("other reader's text"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reader.Matches(c.stored, captured), c.match) << c.stored.toStdString();
}

} // namespace
