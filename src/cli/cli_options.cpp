/*
 * Turns the command line into a CliOptions value, or into an error text when it cannot be used.
 * parse sorts the words into program options, one command and that command's arguments, then
 * checks the number of arguments against commandArity. Whether the arguments make sense is left to
 * the command itself. The usage text is written by hand and not derived from the table, so a new
 * command needs an entry in both, besides the code that runs it.
 */
#include "cli/cli_options.h"

#include <QHash>

// The list must not begin with the program name, because the first word that is not an option
// becomes the command. On failure the result is empty and *error holds the text, so error must
// point to a string; on success it is left untouched.
std::optional<CliOptions> CliOptions::parse(const QStringList &arguments, QString *error) {
    CliOptions options;
    qsizetype i = 0;
    // Returns the word after the current option and moves i onto it, so the loop's own step then
    // passes it. With "--data-dir" at index 0 it returns index 1, and the loop goes on at index 2.
    // The word is taken as it is: in "--data-dir --json" the folder is named "--json".
    const auto value = [&](const QString &name) -> std::optional<QString> {
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("选项 %1 缺少参数 (option %1 needs a value)").arg(name);
            return std::nullopt;
        }
        return arguments.at(++i);
    };
    for (; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // The program options are recognised before and after the command, so "--json status" and
        // "status --json" are the same. It also means such a word never reaches the command's
        // arguments, even within the text of a question.
        if (a == QLatin1String("--data-dir")) {
            const auto v = value(a);
            if (!v) return std::nullopt;
            options.dataDir = *v;
        } else if (a == QLatin1String("--deployment")) {
            const auto v = value(a);
            if (!v) return std::nullopt;
            options.deploymentFile = *v;
        } else if (a == QLatin1String("--platform")) {
            const auto v = value(a);
            if (!v) return std::nullopt;
            options.platform = *v;
        } else if (a == QLatin1String("--json")) {
            options.json = true;
        } else if (a == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            options.help = true;
        } else if (a == QLatin1String("--version")) {
            options.version = true;
        } else if (a.startsWith(QLatin1String("--")) && options.command.isEmpty()) {
            *error = QStringLiteral("未知选项: %1 (unknown option)").arg(a);
            // Only words ahead of the command are refused here. Once a command is set, an unknown
            // "--" word is kept for it, which is how "--invite" and "--mine" get through.
            return std::nullopt;
        } else if (options.command.isEmpty()) {
            // A word with a single dash, other than "-h", lands here too: "-x" becomes the command
            // and is then refused as unknown.
            options.command = a;
        } else {
            options.args.append(a);
        }
    }
    if (options.command.isEmpty()) options.command = QStringLiteral("chat");
    // Leaves before the command is checked, so help and version also work beside an unknown
    // command or a wrong number of arguments.
    if (options.help || options.version) return options;
    const std::optional<CommandArity> arity = commandArity(options.command);
    if (!arity) {
        *error = QStringLiteral("未知命令: %1 (unknown command; see --help)").arg(options.command);
        return std::nullopt;
    }
    // Options of a command ("--invite CODE", "--mine") count as its arguments here.
    const qsizetype count = options.args.size();
    // A negative max means there is no upper limit. For "key" the range is 2 to 6: "set KEY"
    // counts 2, and "set KEY --base-url URL --model NAME" counts 6. "key set" alone counts 1 and
    // is reported as missing an argument.
    if (count < arity->min || (arity->max >= 0 && count > arity->max)) {
        *error = count < arity->min
                     ? QStringLiteral("命令 %1 缺少参数 (missing argument; see --help)").arg(options.command)
                     : QStringLiteral("命令 %1 参数过多 (too many arguments; see --help)").arg(options.command);
        return std::nullopt;
    }
    return options;
}

// Gives the smallest and largest number of arguments for a command, or nothing for an unknown
// word, which parse uses to reject it.
std::optional<CommandArity> commandArity(const QString &command) {
    // Built on the first call and shared by later ones. The limits are only a first filter: where
    // the password may be left out, as in login with 1 to 2 arguments, the minimum counts the
    // phone number alone.
    static const QHash<QString, CommandArity> table = {
        {QStringLiteral("chat"), {0, 0}},        {QStringLiteral("ask"), {1, -1}},
        {QStringLiteral("status"), {0, 0}},      {QStringLiteral("login"), {1, 2}},
        {QStringLiteral("register"), {1, 4}},    {QStringLiteral("logout"), {0, 0}},
        {QStringLiteral("key"), {2, 6}},         {QStringLiteral("toggle"), {1, 1}},
        {QStringLiteral("sessions"), {0, 0}},    {QStringLiteral("show"), {1, 1}},
        {QStringLiteral("rename"), {2, -1}},     {QStringLiteral("delete"), {1, 1}},
        {QStringLiteral("use"), {1, 1}},         {QStringLiteral("save"), {0, -1}},
        {QStringLiteral("clear"), {0, 0}},       {QStringLiteral("backup"), {1, 1}},
        {QStringLiteral("restore"), {1, 1}},     {QStringLiteral("redeem"), {1, 1}},
        {QStringLiteral("invite"), {0, 0}},      {QStringLiteral("spells"), {0, 1}},
        {QStringLiteral("config"), {1, 1}},      {QStringLiteral("security"), {1, 1}},
        {QStringLiteral("preview"), {0, 0}},     {QStringLiteral("share"), {0, -1}},
        {QStringLiteral("save-spell"), {0, -1}}, {QStringLiteral("models"), {1, 2}},
    };
    const auto it = table.constFind(command);
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

// Adjacent literals are joined into one string at compile time, so a long line may be split in the
// source without a break in the output; only "\n" starts a new line.
QString CliOptions::usage() {
    return QStringLiteral(
        "用法 Usage: xingyu-cli [选项 options] [命令 command] [参数 args]\n"
        "\n"
        "选项 Options:\n"
        "  --data-dir DIR       所有数据放在这一个目录(数据库、偏好设置、作品目录、缓存) / one folder for all data\n"
        "  --deployment FILE    部署配置文件 / deployment settings file (JSON)\n"
        "  --json               每个状态变化、提示和统计事件输出一行 JSON / one JSON object per event on stdout\n"
        "  --platform NAME      指定平台 android|ios|macos|windows|linux / platform override (as XINGYU_PLATFORM)\n"
        "  --verbose            在标准错误输出调试日志 / debug and info log lines on stderr (QT_LOGGING_RULES still "
        "decides)\n"
        "  --help               显示本帮助 / show this help\n"
        "  --version            显示版本号 / show the version\n"
        "\n"
        "命令 Commands:\n"
        "  chat                         交互式对话(默认) / interactive conversation (default)\n"
        "  ask TEXT                     提一个问题并输出回答 / one question, prints the answer\n"
        "                               退出码 exit: 0 回答已保存 answer stored, 1 提示代替回答 notice, 2 "
        "用法或配置错误 usage\n"
        "                               推理模型的思考过程输出到标准错误(终端上变暗), --json 时在 answer 事件的\n"
        "                               reasoning 字段 / a reasoning model's thinking goes to stderr (dimmed on a\n"
        "                               terminal), with --json in the \"reasoning\" field of the answer event;\n"
        "                               chat shows it dimmed before the answer\n"
        "  login PHONE [PASSWORD]       登录 / log in\n"
        "  register PHONE [PASSWORD] [--invite CODE]  注册(自动请求短信验证码) / register (requests the SMS code)\n"
        "                               省略密码时从终端读取(不回显), 标准输入不是终端时读取其第一行;\n"
        "                               命令行上的密码会被其他进程和 shell 历史看到\n"
        "                               without PASSWORD it is read from the terminal without echo, or as\n"
        "                               the first line of stdin when that is not a terminal; a password on\n"
        "                               the command line is seen by other processes and the shell history\n"
        "  logout                       退出登录 / log out\n"
        "  status                       用户、屿值、开关、密钥、代理、安全模式 / user, balances, switches, keys, "
        "proxy, security\n"
        "  key set KEY [--base-url URL --model NAME]\n"
        "                               设置私有密钥; 给出地址和模型时使用自己的 OpenAI 兼容服务(DeepSeek、通义千问、\n"
        "                               Kimi、智谱、硅基流动、本机 Ollama 等), 用一次最小对话请求校验\n"
        "                               set the private model key; with an address and a model, questions go to\n"
        "                               your own OpenAI-compatible service, checked with one minimal chat request\n"
        "  models URL [KEY]             列出该服务的模型 / list the models that service offers (GET URL/models)\n"
        "  toggle context|gpt4|net|ravo 切换开关 / flip a chat switch\n"
        "  sessions                     列出保存的对话 / list saved sessions\n"
        "  show ID                      显示对话 / print a session\n"
        "  rename ID TITLE              重命名对话 / rename a session\n"
        "  delete ID                    删除对话 / delete a session\n"
        "  use ID                       载入对话到当前会话 / load a session into the conversation\n"
        "  save TITLE                   保存当前对话 / save the conversation\n"
        "  clear                        清空当前对话 / clear the conversation\n"
        "  backup DIR                   备份对话到目录 / back up saved sessions into DIR\n"
        "  restore FILE                 从备份恢复 / import a backup file\n"
        "  redeem CODE                  兑换码 / redeem a code\n"
        "  invite                       邀请信息 / invitation code and count\n"
        "  spells [--mine]              作品列表 / generated pages (gallery, or yours)\n"
        "  preview                      完整预览最后生成的法术, 输出链接 / preview the last generated page, prints the "
        "link\n"
        "  share NAME                   分享最后生成的法术, 输出分享链接 / share the last generated page, prints the "
        "link\n"
        "  save-spell NAME              保存最后生成的法术到我的页面 / save the last generated page to your spells\n"
        "  config show|reload           远程配置 / remote configuration\n"
        "  security on|off              安全模式 / security mode\n");
}
