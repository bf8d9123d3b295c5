#include "ai_chat/repository/impl/reply_funnel.h"
