/*
 * Parses model-written page text into a libxml2 tree and answers two questions from it: the page
 * with a charset declaration, and the local files it refers to. Both entry points build their own
 * tree, which DocPtr frees on return, so node pointers must not outlive the call. The helpers walk
 * that tree depth first through sibling and child links, and a null node ends a walk.
 */
#include "ai_chat/repository/auto_code/auto_code_html.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

#include <memory>

namespace {

struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Recovery mode builds a tree from broken markup too, without printing errors or touching the
// network. No default doctype is added to a page that has none. Callers still have to test for
// null.
DocPtr parseHtml(const QString &html) {
    const QByteArray bytes = html.toUtf8();
    const int options =
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_NODEFDTD;
    return DocPtr(htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8", options));
}

bool isElement(const xmlNode *node, const char *name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, BAD_CAST name) == 0;
}

xmlNode *findElement(xmlNode *node, const char *name) {
    for (; node; node = node->next) {
        if (isElement(node, name)) return node;
        if (auto *inner = findElement(node->children, name)) return inner;
    }
    return nullptr;
}

// A missing attribute and an empty one both give an empty string, so callers that must tell them
// apart ask xmlHasProp first.
QString attribute(xmlNode *node, const char *name) {
    xmlChar *value = xmlGetProp(node, BAD_CAST name);
    if (!value) return {};
    QString out = QString::fromUtf8(reinterpret_cast<const char *>(value));
    // xmlGetProp hands out a copy that the caller owns, so it is released once the QString holds
    // the text.
    xmlFree(value);
    return out;
}

void collect(xmlNode *node, const char *element, QList<xmlNode *> &out) {
    for (; node; node = node->next) {
        if (isElement(node, element)) out.append(node);
        collect(node->children, element, out);
    }
}

xmlNode *ensureHead(xmlDoc *doc) {
    xmlNode *root = xmlDocGetRootElement(doc);
    if (!root) {
        root = xmlNewDocNode(doc, nullptr, BAD_CAST "html", nullptr);
        xmlDocSetRootElement(doc, root);
    }
    if (xmlNode *head = findElement(root, "head")) return head;
    xmlNode *head = xmlNewDocNode(doc, nullptr, BAD_CAST "head", nullptr);
    // The head has to precede the existing content. Inserting before a sibling needs one to exist,
    // so an empty root takes the xmlAddChild branch.
    if (root->children)
        xmlAddPrevSibling(root->children, head);
    else
        xmlAddChild(root, head);
    return head;
}

}  // namespace

QString AutoCodeHtml::fixHtml(const QString &html) {
    DocPtr doc = parseHtml(html);
    if (!doc) return html;
    xmlNode *meta = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "meta", nullptr);
    xmlNewProp(meta, BAD_CAST "charset", BAD_CAST "UTF-8");
    // Linking the node passes its ownership to the tree, which frees it with the document.
    xmlAddChild(ensureHead(doc.get()), meta);

    xmlOutputBuffer *out = xmlAllocOutputBuffer(nullptr);
    // With the encoding named UTF-8, Chinese text is written raw rather than as character references.
    htmlDocContentDumpFormatOutput(out, doc.get(), "UTF-8", 0);
    xmlOutputBufferFlush(out);
    const auto *content = reinterpret_cast<const char *>(xmlOutputBufferGetContent(out));
    // The content pointer belongs to the output buffer, so the text is copied before the buffer is
    // closed.
    QString result = QString::fromUtf8(content, int(xmlOutputBufferGetSize(out)));
    xmlOutputBufferClose(out);
    return result;
}

QStringList AutoCodeHtml::parseHtmlLink(const QString &html) {
    DocPtr doc = parseHtml(html);
    if (!doc) return {};
    QStringList refs;
    QList<xmlNode *> nodes;
    collect(xmlDocGetRootElement(doc.get()), "link", nodes);
    for (auto *link : nodes)
        if (attribute(link, "rel") == u"stylesheet" && xmlHasProp(link, BAD_CAST "href"))
            refs.append(attribute(link, "href"));
    // The list is reused for the second pass, so stylesheet references come before script
    // references whatever their order in the page.
    nodes.clear();
    collect(xmlDocGetRootElement(doc.get()), "script", nodes);
    for (auto *script : nodes)
        if (xmlHasProp(script, BAD_CAST "src")) refs.append(attribute(script, "src"));

    QStringList local;
    for (const auto &ref : refs) {
        if (ref.contains(u"http://") || ref.contains(u"https://")) continue;
        // The extension may stand anywhere in the reference, so "app.js?v=2" passes while
        // "logo.png" is dropped.
        if (!ref.contains(u".html") && !ref.contains(u".js") && !ref.contains(u".css")) continue;
        local.append(ref);
    }
    return local;
}
