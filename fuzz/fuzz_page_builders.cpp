// The wrapper pages around a spell: whatever the title, image and frame address, no value ends an
// element of the page or opens one (values are text or script strings, never markup).
#include "ai_chat/repository/auto_code/auto_code_pages.h"
#include "app/settings/deployment_settings.h"
#include "fuzz_input.h"

namespace {

qsizetype count(const QString &page, const char *what) {
    return page.count(QLatin1String(what), Qt::CaseInsensitive);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const DeploymentSettings deployment;
    static const QString plain = AutoCodePages::buildEnterHtml({}, {}, {});
    static const QString plainEmpty = AutoCodePages::buildEmptyEnterHtml({});
    static const QString plainPy = AutoCodePages::buildPyEmptyEnterHtml({}, deployment);
    const QString text = fuzzText(data, size);
    const qsizetype third = text.size() / 3;
    const QString page = AutoCodePages::buildEnterHtml(text.left(third), text.mid(third, third), text.mid(2 * third));
    // The image address lands in a script string: it may hold "<script" as text, never its end.
    for (const char *tag : {"</script", "</style", "</title", "</h1", "</iframe"})
        FUZZ_CHECK(count(page, tag) == count(plain, tag));
    const QString empty = AutoCodePages::buildEmptyEnterHtml(text);
    FUZZ_CHECK(count(empty, "<iframe") == count(plainEmpty, "<iframe") &&
               count(empty, "<script") == count(plainEmpty, "<script"));
    const QString py = AutoCodePages::buildPyEmptyEnterHtml(text, deployment);
    FUZZ_CHECK(count(py, "</py-script") == count(plainPy, "</py-script"));
    return 0;
}
