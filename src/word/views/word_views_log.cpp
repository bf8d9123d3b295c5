/*
 * Holds the single definition behind the category declared in the header.
 */
#include "word/views/word_views_log.h"

Q_LOGGING_CATEGORY(lcWordViews, "xingyu.word.views")
