/*
 * Hands out fingerprint readers through one replaceable factory shared by the whole process,
 * falling back to the no-reader backend.
 */
#include "platform/fingerprint/FingerprintReader.h"

namespace senvara::platform {

TFingerprintReader::~TFingerprintReader() = default;

QString TNoFingerprintReader::ErrorText() const
{
    return QStringLiteral("未检测到指纹仪，请连接指纹仪后再试。");
}

namespace {

TFingerprintReaderFactory &InstalledFactory()
{
    // Built on first use, so a factory can be installed even during static initialisation.
    static TFingerprintReaderFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<TFingerprintReader> CreateFingerprintReader()
{
    // An empty factory and one that returns null both end in the fallback, so callers always get
    // an object.
    if (const TFingerprintReaderFactory &factory = InstalledFactory())
        if (std::unique_ptr<TFingerprintReader> reader = factory())
            return reader;
    return std::make_unique<TNoFingerprintReader>();
}

TFingerprintReaderFactory SetFingerprintReaderFactory(TFingerprintReaderFactory factory)
{
    TFingerprintReaderFactory previous = std::move(InstalledFactory());
    InstalledFactory() = std::move(factory);
    return previous;
}

} // namespace senvara::platform
