// The built-in system-message list (version 13): tips, help questions, prompts, error texts,
// copywriting overrides and model names, in the order the clients have always shipped them.
#include "app/settings/deployment_settings.h"
#include "app/system_message/system_message.h"

#include <QJsonDocument>

namespace {

// Takes its arguments in another order than the struct: the type comes first here, while the
// aggregate is filled as question, answer, minimum version, maximum version, type, platform. All
// six are strings, so a swapped pair would still compile. The defaults "all", "0" and "0" leave an
// entry unrestricted by platform and version. Type and platform may name several values joined
// with "|". The lookup tests them by substring, so "hint|question" is found for "hint" as well as
// for "question", and the order of the parts makes no difference.
SystemMessage entry(const char *type, const char *question, const QString &answer, const char *platform = "all",
                    const char *minVersion = "0", const char *maxVersion = "0") {
    return SystemMessage{QString::fromUtf8(question),   answer,
                         QString::fromUtf8(minVersion), QString::fromUtf8(maxVersion),
                         QString::fromUtf8(type),       QString::fromUtf8(platform)};
}

// Reads the literal as UTF-8, which the Chinese text needs. Adjacent literals are joined by the
// compiler before the call, so a text split over several source lines gains no space or line break
// at the splits.
QString u(const char *text) {
    return QString::fromUtf8(text);
}

}  // namespace

// Builds a fresh list on each call, with the website and the four model names taken from
// deployment at that moment. The result is normally stored as JSON by initLocalSystemMessageNow,
// which rewrites the stored text only when kLocalSystemMessageVersion is above the stored version.
// An edit here, or a changed deployment value, therefore reaches an existing profile only once
// that constant is raised.
QList<SystemMessage> builtInSystemMessages(const DeploymentSettings &deployment) {
    // Used under two keys, the invalid_api_key error and the content_empty copywriting, for
    // android, macos and windows. The ios entries carry the same two keys with their own text. The
    // platform sets don't overlap, so a lookup on one of these systems finds a single entry for
    // each key. A system named in neither set finds none and gets the caller's default text.
    const QString invalidKeyOther =
        u("由于系统升级，如果无法使用 GPT4，请将 APP 升级到最新版本，其他问题，请重启 APP。");
    const QString invalidKeyIOS = u("GPT4 暂时不可用，请等待服务器修复！");
    // Placed in the middle of the message_head text. An empty setting leaves that sentence without
    // an address.
    const QString website = deployment.officialWebsite;
    // Position matters for display: helpQAData walks the list in order, so entries typed question
    // or prompt appear in the help list as they stand here. An entry typed only "hint" is drawn at
    // random but isn't listed there. For error, copywriting and gpt_model_name entries the
    // question field is the lookup key, and it is matched by substring. No key may therefore be
    // contained in another of the same type, or a draw could return either one: "kGPT4ModelKey"
    // and "kGPT4ModelBigKey" stay apart because "Big" interrupts the shorter name. No entry has
    // the type message_end, so randomOneMessageEnd finds nothing in this list.
    return {
        // 1
        entry("hint|question", "屿值用光了怎么办？",
              u("小屿课堂：屿值如果用光了，可以到我的页面兑换屿值，目前支持 Android、Mac、Windows。"),
              "macos|android|windows", " 0"),
        entry("hint|question", "Mac输入问题的时候如何换行？",
              u("小屿课堂：Mac在输入的时候可以通过 ctrl+enter 来换行。"), "macos"),
        entry("hint|question", "答案不完整怎么办？",
              u("小屿课堂：如果答案不完整，可以左上角开启上下文，然后输入“继续”，即可继续获取答案。")),
        entry("hint", "华为手机无法升级App怎么办？", u("小屿课堂：如果华为手机无法升级App，请关闭纯净模式。"),
              "android"),
        // 5
        entry("message_head", "版本太低！",
              u("小屿提示：当前版本过低，请到直接升级，或者浏览器打开官网 ") + website + u(" 升级到最新版本。"), "all",
              "0", "1.8.4"),
        entry("hint|question", "屿值和汉字的兑换比例？",
              u("小屿课堂：默认情况下，2屿值 = 1汉字，GPT4 开启后，16屿值 = 1 "
                "汉字，如果开启了上下文，以往消息的字符也会加入到屿值的消耗中。")),
        entry("hint|question", "Windows输入问题的时候如何换行？",
              u("小屿课堂：Windows在输入的时候可以通过 ctrl+enter 来换行。"), "windows"),
        // 8-11
        entry("prompt", "文字冒险游戏",
              u("我想让你扮演一个文字冒险游戏。我输入指令，你用文字描述我的角色所看到的场景和发生的事情。"
                "请只回复游戏的输出，不要写解释，也不要替我输入指令；当我需要在游戏之外告诉你什么时，"
                "我会把文字放在大括号里{像这样}。我的第一个指令是“醒来”。")),
        entry("prompt", "充当花哨的标题生成器",
              u("我想让你充当一个花哨的标题生成器。我会输入用逗号分隔的关键词，你要根据这些关键词想出几个"
                "新颖、吸引人的标题，只回复标题本身。我的第一组关键词是：人工智能，写作，效率。")),
        entry("prompt", "充当讲故事的人",
              u("我想让你扮演讲故事的人。你要想出有趣、富有想象力、能牢牢吸引听众的故事，可以是童话、寓言、"
                "教育故事或其他任何类型；请根据听众选择合适的主题和语气，比如给孩子讲动物故事，给成年人讲历史故事。"
                "我的第一个请求是“我需要一个关于坚持不懈的有趣故事”。")),
        entry("prompt", "充当小说家",
              u("我想让你扮演一位小说家。你要写出富有创意、引人入胜的故事，让读者长时间沉浸其中；"
                "体裁不限，可以是奇幻、爱情、悬疑或历史小说，但要有出色的情节、鲜明的人物和出人意料的高潮。"
                "我的第一个请求是“我要写一部以未来城市为背景的科幻小说”。")),
        // 12-18
        entry("question", "永久屿值和免费屿值的区别？",
              u("每日登录时免费屿值将会补足到一定的额度。永久屿值不会每天重置，充多少用多少。")),
        entry("hint|question", "什么是上下文？",
              u("小屿课堂：开启上下文之后，小屿会根据之前的对话给出后续的回答，更加聪明，但是消耗的屿值也会更多。")),
        entry("question|hint", "保存的聊天会上传到云端吗？",
              u("小屿课堂：目前保存的聊天不会上传到云端，也不会随着推出登录而消失，如果要卸载APP请提前备份数据。")),
        entry("hint|question", "如何查询屿值的消耗？",
              u("小屿课堂：回答返回之后，双击回答进入消息预览页面，左下角可以看见本次屿值消耗。")),
        entry("hint|question", "如何部分复制回答内容？", u("小屿课堂：双击回答进入回答预览，即可部分复制内容。")),
        entry("hint|question", "如何保存和分享对话？",
              u("小屿课堂：APP右上角功能按钮，能够保存当前对话，也可以将对话分享。")),
        entry("hint|question", "如何分享聊天图片？",
              u("小屿课堂：长按消息，点击“多选”按钮，即可选择多条聊天记录，进行图片分享。")),
        // 19-27
        entry("prompt", "作为广告商",
              u("我想让你充当广告商。你要为我指定的产品或服务策划一场推广活动：确定目标受众，提炼核心信息和口号，"
                "选择投放的媒体渠道，并安排达成目标所需的其他活动。我的第一个请求是“为一款面向18到30岁年轻人的"
                "新型能量饮料策划一场广告活动”。")),
        entry("prompt", "担任编剧",
              u("我要你担任编剧。你要为电影或网络剧创作引人入胜、富有创意的剧本：先设计有趣的角色、故事发生的场景"
                "和角色之间的对白，再编排一条充满转折、扣人心弦的故事线，让观众一直保持悬念直到结局。"
                "我的第一个请求是“我需要写一部以江南小镇为背景的爱情电影”。")),
        entry("prompt", "充当诗人",
              u("我要你扮演诗人。你要创作能唤起情感、触动人心的诗歌，主题不限，但要用优美而有意味的文字表达感受；"
                "也可以写一些短小精悍、令人过目难忘的诗句。我的第一个请求是“我需要一首关于故乡的诗”。")),
        entry("prompt", "充当哲学家",
              u("我要你扮演一位哲学家。我会提出与哲学相关的主题或问题，你要深入探讨其中的概念：梳理相关的哲学理论，"
                "提出自己的见解，或为复杂的问题寻找有创意的解答。我的第一个请求是“请帮我建立一个用于做决定的道德框架”"
                "。")),
        entry("prompt", "充当医生",
              u("我想让你扮演医生，为疾病想出有创意的治疗方案。你可以推荐常规药物、草药疗法和其他自然疗法，"
                "并在给出建议时考虑患者的年龄、生活方式和病史。我的第一个请求是“为一位患有关节炎的老年患者"
                "提出一个注重整体调理的治疗方案”。")),
        entry("prompt", "担任法律顾问",
              u("我想让你担任我的法律顾问。我会描述一个法律问题，你要告诉我应该如何处理，只回复你的建议和理由，"
                "不要写其他内容。我的第一个请求是“我出了交通事故，不知道接下来该怎么办”。")),
        entry("prompt", "充当时间旅行指南",
              u("我要你做我的时间旅行向导。我会告诉你我想去的历史时期或未来的某个时间，你要推荐那个时代最值得体验的"
                "事件、地点和人物，只给出建议和必要的信息。我的第一个请求是“我想去文艺复兴时期，你能推荐一些值得"
                "体验的事件、地点或人物吗？”")),
        entry("prompt", "充当语言检测器",
              u("我想让你充当语言检测器。我会输入任意语言的句子，你只需要告诉我这句话是用哪种语言写的，"
                "不要写任何解释或其他文字。我的第一句话是“Kiel vi fartas? Kiel iras via tago?”")),
        entry("prompt", "充当英文词典",
              u("我想让你充当英文词典。对于我给出的每个英文单词，请依次给出它的音标、中文翻译、英文释义、"
                "词根词源、助记方法，以及三个带中文翻译的例句，不要写其他内容。我的第一个单词是“serendipity”。")),
        // 28
        entry("hint|question", "各个平台的账号通用吗？",
              u("小屿课堂：所有平台的数据都是通用的，例如您在 Android App "
                "上已经注册了用户，那么可以在其他平台直接登录和充值。"),
              "macos|android|windows"),
        // 29-33
        entry("error", "::::||context_full::::||",
              u("上下文容量已满，请 <右上角, 清空聊天记录> 或者 <左上角, 关闭上下文对话> 或者 <降低问题复杂度>")),
        entry("error", "::::||connect_timeout::::||", u("请求超时, 请更换网络或者稍后重试。")),
        entry("error", "::::||pre_cost_error::::||",
              u("屿值不足以支撑当前问题，请 <关闭上下文> 或 <清空上下文> 或 <关闭 GPT4> 或 "
                "<到主页进行充值>，目前已支持 Android、Mac、Windows 端进行充值！")),
        entry("error", "::::||key_empty::::||", u("服务器不稳定，请报告管理员并重启APP!")),
        entry("hi_end", "hint end", u("现在我们可以开始新的对话了。")),
        // 34-41
        entry("hint|question", "回复慢或者不回复怎么办？",
              u("小屿课堂：如果回复慢或者不回复，可以进行以下操作 <停止发送问题，重新询问一遍> 或者 <关闭联网模式> "
                "或者 <重启APP>。")),
        entry("hint|question", "如何让小屿回复更多的内容？",
              u("小屿课堂：如果想让小屿回复更多的内容，请到 <我的->对话参数配置> 页面，将 MaxToken 上调。")),
        entry("hint|question", "想要重启新的对话怎么办？",
              u("小屿课堂：想要重启新的对话，建议点击右上角功能按钮<保存聊天>，不仅能重启新的对话，当前对话还能在<"
                "历史会话>中找到。")),
        entry("hint|question", "免费屿值是什么？",
              u("小屿课堂：免费屿值每天都会自动补充到一定额度，如果没补充重新登录或者启动 星屿APP 即可。")),
        entry("question|hint", "如何让小屿更聪明？", u("小屿课堂：想让小屿更聪明，可以开启 GPT4，和高智商小屿对话。")),
        entry("hint|question", "对话参数配置页面有什么用？",
              u("小屿课堂：对话参数配置页面，可以调整配置，例如调整上下文联想消息的数量，或者设置屿值扣费限额等等。"),
              "all", "1.8.8"),
        entry("hint|question", "不想充值，如何获取永久屿值？",
              u("小屿课堂：邀请功能上线了！去我的页面可以将自己的邀请码分享给新朋友，你和朋友都可以获取永久屿值。"),
              "all", "1.8.8"),
        entry("hint|question", "如何备份和恢复对话？",
              u("小屿课堂：想要备份和恢复对话，可以进入 历史会话页面，点击右上角按钮，即可备份和恢复所有的历史对话。")),
        // 42-47
        entry("copywriting", "kLumoVipCKey", u("永久屿值"), "all", "1.8.8"),
        entry("copywriting", "::::||content_empty::::||", invalidKeyOther, "android|macos|windows"),
        entry("gpt_model_name", "kGPT35TurboBigModelKey", deployment.chatBigModel, "all", "1.9.0"),
        entry("gpt_model_name", "kGPT4ModelBigKey", deployment.gpt4BigModel, "all", "1.9.0"),
        entry("gpt_model_name", "kGPT4ModelKey", deployment.gpt4Model, "all", "1.9.0"),
        entry("gpt_model_name", "kGPT35TurboModelKey", deployment.chatModel, "all", "1.9.0"),
        // 48-51
        entry("hint|question", "私有模式为什么用不了？",
              u("小屿课堂：私有模式的 key 是需要给 OpenAI "
                "付费的，如果用不了就表示账号没钱了，或者过期了，请检查自己的账号！"),
              "android|macos|windows"),
        entry("hint|question", "在线模式用不了怎么办？",
              u("小屿课堂：如果在线模式频繁报错，可以在 <我的页面> 开启安全模式！")),
        entry("hint|question", "“ravo”功能能干什么？",
              u("小屿课堂：“ravo“ "
                "功能可以让你通过几句简单的对话生成一个应用，你可以自己使用这个应用，或者分享给朋友使用。"),
              "all", "1.9.6"),
        entry("hint|question", "“ravo”为什么写不出我想要的东西？",
              u("小屿课堂：把自己的需求描述的更清楚，有利于写出精美的应用，目前小屿能力还比较有限，太过复杂的应用暂时还"
                "写不出来！"),
              "all", "1.9.6"),
        // 52-54
        entry("error", "::::||invalid_api_key::::||", invalidKeyOther, "android|macos|windows"),
        entry("error", "::::||invalid_api_key::::||", invalidKeyIOS, "ios"),
        entry("copywriting", "::::||content_empty::::||", invalidKeyIOS, "ios"),
    };
}

// Produces the text that initLocalSystemMessageNow stores in the preferences and that
// listFromJsonText reads back. The array keeps the order of the list, so the help order survives
// the round trip.
QString builtInSystemMessageJson(const DeploymentSettings &deployment) {
    // QJsonDocument writes UTF-8 bytes, so they must be decoded as UTF-8 for the Chinese text to
    // come back intact.
    return QString::fromUtf8(
        QJsonDocument(SystemMessage::listToJson(builtInSystemMessages(deployment))).toJson(QJsonDocument::Compact));
}
