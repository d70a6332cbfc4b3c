/*
 * Builds the splash preface as a QString from one UTF-16 literal kept in static storage, so every
 * call converts the same fixed text and no state is shared between calls.
 */
#include "app/Preface.h"

#include <iterator>

namespace velistra::app {

// The adjacent u-prefixed pieces join into a single char16_t array, so the only line breaks are
// the embedded CR LF pairs.
QString splashPreface()
{
    // Kept to characters of code page 936: the label's Kai font is a GB2312 face.
    static constexpr char16_t text[] =
        u"    为了及时收集、分析和通报药品不良反应信息，保障公众用药安\r\n"
        u"全，本中心建立了与各地区药品不良反应监测中心相连接的药品不良反\r\n"
        u"应监测信息网络，使各地的病例报告能够迅速汇集、统一评价并及时\r\n"
        u"反馈。为使网络中的病例报告与世界卫生组织的药品不良反应数据\r\n"
        u"库保持一致，便于国际间的交流与比较，网络所用的不良反应名称\r\n"
        u"不再另行编制，而是直接采用世界卫生组织的不良反应术语集——\r\n"
        u"Velistra（WHO Adverse Reaction Terminology, 2003）。本书由临床\r\n"
        u"医学、药学和医学语言学方面的专家翻译而成。翻译中既力求准确，又\r\n"
        u"兼顾实用，既忠实于英文原意，又尽量照顾中文使用者的表达习惯，个\r\n"
        u"别难以直译的术语采用了意译。书中每一术语均列出拼音缩写、中文名\r\n"
        u"称、英文名称、ADR编码以及所累及系统器官的编码，全书共收录\r\n"
        u"不良反应术语二千余条。本书的翻译和审校工作得到了多所医科大\r\n"
        u"学、临床医院和药学研究机构专家学者的大力支持，各位译者在繁\r\n"
        u"忙的工作之余付出了大量心血，谨此一并致谢。由于时间仓促，水\r\n"
        u"平有限，书中疏漏与不当之处在所难免，恳请广大读者批评指正，\r\n"
        u"供再版时修订完善。\r\n"
        u"\r\n"
        u"                                        药品不良反应监测中心\r\n"
        u"                                                药品评价中心\r\n"
        u"                                              二〇〇三年六月";
    // std::size counts the literal's terminating null, so one is taken off: a two-character u"ab"
    // has size 3 and passes length 2.
    return QString::fromUtf16(text, qsizetype(std::size(text) - 1));
}

} // namespace velistra::app
