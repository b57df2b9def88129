// The attachment service's messages as text: what a request carries and
// how answers, faults and foreign texts read.

#include "platform/Exception.h"
#include "services/MTOMSoap.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <vector>

namespace {

namespace mtom = services::mtom;

TEST(MTOMSoap, RequestCarriesTheHeaderFieldsInOrderEachInTheServiceNamespace)
{
    // The file name holds &, < and > on purpose: unless the request escapes them, the document
    // does not parse or FILE reads back different.
    const services::T_KEY_ATACHINFO info{7, "PE_REPSS", "VPeRepss", "1|2", "a&b <c>.pdf", 3, "{G}"};
    const std::string text =
        mtom::Peticion("LoadFileOnNativeStorageLunavex", mtom::EncabezadoDe(info), {{"P_ObjectFileSOAP", "QUJD"}});
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    // pugixml returns an empty node for a missing child, so a wrong structure shows up in the
    // checks below as empty text and not as a crash.
    const pugi::xml_node envelope = doc.child("s:Envelope");
    EXPECT_STREQ(envelope.attribute("xmlns:s").value(), "http://schemas.xmlsoap.org/soap/envelope/");
    const pugi::xml_node record = envelope.child("s:Header").child("T_KEY_ATACHINFO");
    EXPECT_STREQ(record.attribute("xmlns").value(), "Norvandelle.MTOM.Documentation");
    std::vector<std::string> names;
    for (pugi::xml_node field : record.children()) {
        names.push_back(field.name());
        // pugixml does not resolve namespaces and sees xmlns as a plain attribute, so this passes
        // only if every field repeats the declaration itself and does not just inherit it from the
        // record.
        EXPECT_STREQ(field.attribute("xmlns").value(), "Norvandelle.MTOM.Documentation") << field.name();
    }
    // Comparing the whole list checks order as well as presence; a missing, extra or swapped field
    // fails here.
    EXPECT_EQ(names, (std::vector<std::string>{"EMPRESA", "TABLA", "PROGRAMA", "LLAVE", "FILE", "TIPO", "GUID"}));
    EXPECT_STREQ(record.child("FILE").text().get(), "a&b <c>.pdf");
    EXPECT_STREQ(record.child("TIPO").text().get(), "3");
    const pugi::xml_node call = envelope.child("s:Body").child("LoadFileOnNativeStorageLunavex");
    EXPECT_STREQ(call.attribute("xmlns").value(), "Norvandelle.MTOM.Documentation");
    EXPECT_STREQ(call.child("P_ObjectFileSOAP").text().get(), "QUJD");
    EXPECT_EQ(mtom::SoapAction("DropFileOnNativeStorage"),
              "Norvandelle.MTOM.Documentation/IMTOMServiceManager/DropFileOnNativeStorage");
}

TEST(MTOMSoap, DetailHeaderSendsTheKeysAsDecimalText)
{
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so a conversion through int
    // would come out wrong. The -3 checks that the sign is kept.
    const mtom::Encabezado h = mtom::EncabezadoDe(services::T_KEY_DETAIL_ATACHMENT{-3, 41, 4000000000u});
    EXPECT_EQ(h.nombre, "T_KEY_DETAIL_ATACHMENT");
    EXPECT_EQ(h.campos, (mtom::Campos{{"EMPRESA", "-3"}, {"KEY", "41"}, {"CURRENT", "4000000000"}}));
}

// Wraps a body in a complete envelope. The default namespace is the SOAP 1.1 one; passing another
// builds an envelope that must be refused. The soap prefix differs from the s that requests use,
// so readers cannot rely on one prefix.
std::string answer(const std::string& body, const std::string& ns = "http://schemas.xmlsoap.org/soap/envelope/")
{
    return "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"" + ns + "\"><soap:Body>" + body +
           "</soap:Body></soap:Envelope>";
}

TEST(MTOMSoap, ReadsTheOutcomeWhateverThePrefixes)
{
    // The answer uses r: for the operation and a: for the fields, so elements must be matched by
    // local name. The code arrives as " 5 " and still reads as 5, and the escaped description
    // comes back as the markup text <ADJUNTOS/>.
    const services::T_SALIDA s = mtom::LeerSalida(
        answer("<r:ViewListOfAttachmentsResponse xmlns:r=\"Norvandelle.MTOM.Documentation\">"
               "<r:ViewListOfAttachmentsResult xmlns:a=\"http://schemas.datacontract.org/2004/07/MTOMServiceManager\">"
               "<a:CODIGO_SALIDA> 5 </a:CODIGO_SALIDA><a:DESCRIPCION_SALIDA>&lt;ADJUNTOS/&gt;</a:DESCRIPCION_SALIDA>"
               "</r:ViewListOfAttachmentsResult></r:ViewListOfAttachmentsResponse>"),
        "ViewListOfAttachments");
    EXPECT_EQ(s.CODIGO_SALIDA, 5);
    EXPECT_EQ(s.DESCRIPCION_SALIDA, "<ADJUNTOS/>");
    // The line break inside the base64 text must be skipped: "QU\nJD" is read as QUJD, which
    // decodes to the three bytes ABC. This answer also has no prefixes at all.
    EXPECT_EQ(mtom::LeerBytes(answer("<GetFileFromNativeStorageResponse><GetFileFromNativeStorageResult>QU\nJD"
                                     "</GetFileFromNativeStorageResult></GetFileFromNativeStorageResponse>"),
                              "GetFileFromNativeStorage"),
              "ABC");
}

struct Mala {
    const char* nombre;
    std::string texto;
    const char* mensaje;  // the start of the error's message
};

void PrintTo(const Mala& caso, std::ostream* os)
{
    *os << caso.nombre;
}

// Each Mala is read as the answer to DropFileOnNativeStorage, so its text has to be wrong for that
// operation.
class RespuestaMala : public ::testing::TestWithParam<Mala> {};

TEST_P(RespuestaMala, RaisesASpanishMessage)
{
    // Caught by hand because the message is checked too, not just the type. FAIL covers the case
    // where the text is accepted, and an exception of another type escapes and fails the test.
    try {
        mtom::LeerSalida(GetParam().texto, "DropFileOnNativeStorage");
        FAIL() << "sin error";
    } catch (const plat::Exception& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(GetParam().mensaje)) << e.what();
    }
}

// Opens the response and result elements, which kEnd closes in reverse order. Rows put only the
// fields under test between them.
const std::string kResult = "<DropFileOnNativeStorageResponse><DropFileOnNativeStorageResult>";
const std::string kEnd = "</DropFileOnNativeStorageResult></DropFileOnNativeStorageResponse>";

// The rows go from text that is not XML to a result with a bad code. Truncada keeps 120
// characters: the prolog and envelope take 102, so the cut falls 18 characters into the body,
// inside the first response tag. OtroSobre keeps the name soap:Envelope and changes only the
// namespace, so the namespace decides. FaultConEstado200 shows that a fault is recognised from the
// text alone, with its faultstring trimmed. CodigoNoEntero must be refused, not cut down to 1.
INSTANTIATE_TEST_SUITE_P(
    MTOMSoap, RespuestaMala,
    ::testing::Values(
        Mala{"NoEsXml", "Service Unavailable", "Respuesta SOAP mal formada del servicio de adjuntos: "},
        Mala{"Truncada", answer(kResult + "<CODIGO_SALIDA>0").substr(0, 120),
             "Respuesta SOAP mal formada del servicio de adjuntos: "},
        Mala{"OtroSobre", answer(kResult + "<CODIGO_SALIDA>0</CODIGO_SALIDA>" + kEnd, "http://www.w3.org/2003/05/soap-envelope"),
             "Respuesta desconocida del servicio de adjuntos: se esperaba un sobre SOAP y llegó <soap:Envelope>"},
        Mala{"FaultConEstado200",
             answer("<soap:Fault><faultcode>soap:Server</faultcode><faultstring> Disco lleno </faultstring></soap:Fault>"),
             "Error informado por el servicio de adjuntos: Disco lleno"},
        Mala{"OtraOperacion", answer("<ViewListOfAttachmentsResponse/>"),
             "Respuesta desconocida del servicio de adjuntos: no trae DropFileOnNativeStorageResult"},
        Mala{"SinCodigo", answer(kResult + "<DESCRIPCION_SALIDA>x</DESCRIPCION_SALIDA>" + kEnd),
             "Respuesta desconocida del servicio de adjuntos: DropFileOnNativeStorageResult no trae CODIGO_SALIDA"},
        Mala{"CodigoNoEntero", answer(kResult + "<CODIGO_SALIDA>1.5</CODIGO_SALIDA>" + kEnd),
             "Respuesta desconocida del servicio de adjuntos: CODIGO_SALIDA '1.5' no es un número entero"}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

TEST(MTOMSoap, BytesThatAreNotBase64AreRefused)
{
    // The asterisk is outside the base64 alphabet. Unlike the line break accepted above, it must
    // raise and not be dropped, or the caller would receive a damaged file as if it were good.
    EXPECT_THROW(mtom::LeerBytes(answer("<GetFileFromNativeStorageResponse><GetFileFromNativeStorageResult>*no*"
                                        "</GetFileFromNativeStorageResult></GetFileFromNativeStorageResponse>"),
                                 "GetFileFromNativeStorage"),
                 plat::Exception);
}

}  // namespace
