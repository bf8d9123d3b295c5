#pragma once

#include <QString>

struct ConversationToExport;

// The conversation as Markdown: "# <title>", then per message "## <time> · <role>" and its text as
// written. A code fence the text leaves open is closed, so it cannot swallow the messages after it.
QString exportMarkdown(const ConversationToExport &conversation);
