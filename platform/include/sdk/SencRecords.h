#pragma once
// Records of the engine's chart-data operations (ISencManager).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QGeoCoordinate>
#include <QMetaType>

// The engine's result code of an installation or a deletion, overall and per file.
using InstallationResult = int;

// The codes the engine gives; the module's message table has a text for each.
enum InstallationResultCode : int {
    IR_SaCertificateNotAvailable = 4,  // SSE 05: encrypted data, no SA certificate
    IR_EncSignatureInvalid = 8,  // SSE 09
    IR_EncCrcIncorrect = 15,  // SSE 16: also a file that does not read
    IR_SaCertificateExpired = 21,  // SSE 22
    IR_NonSequentialUpdate = 22,  // SSE 23
    IR_NotAuthenticatedByIho = 25,  // SSE 26: installed, a warning
    IR_Installed = 27,  // installed without warnings and errors
    IR_NotInstalled = 28,  // preset by the caller; per cell see `warning`
    IR_Deleted = 29,  // dataset or cell deleted
    IR_IncorrectEdition = 31,  // an update of another edition
    IR_Cancelled = 32,  // the cell was cancelled (update of edition 0)
    IR_AlreadyInstalled = 33,  // that edition and update are there already
    IR_CertificateInstalled = 40,
    IR_CertificateInternalError = 41,  // also a file that does not read as a certificate
    IR_CertificateAlreadyInstalled = 42,
    IR_CertificateDeleted = 44,
};

// An SA (Scheme Administrator) certificate as the engine holds it.
struct SACertificate
{
    std::wstring firstText;  // the serial number in hex
    std::wstring name;  // subject CN
    std::vector<uint8_t> toBeSigned;  // DER of the to-be-signed part
    std::vector<uint8_t> algorithm;  // DER of the signature algorithm
    std::vector<uint8_t> signature;
    std::vector<uint8_t> publicKey;  // DER of the subject public key info
    int64_t beginMs = 0;  // validity, ms since the epoch
    int64_t endMs = 0;
    bool isIHO = false;
};
Q_DECLARE_METATYPE(SACertificate)

struct SACertInstallationResults
{
    InstallationResult result = 0;
    SACertificate certificate;
};
Q_DECLARE_METATYPE(SACertInstallationResults)

// What a directory holds, as the engine sees it (checkChartSource).
class IChartSourceInfo
{
public:
    // Bit set: 1 ENC, 2 AIO, 4 SENC, 8 AML v.2, 16 AML v.3.
    enum ChartType : int { ENC = 1, AIO = 2, SENC = 4, AML2 = 8, AML3 = 16 };
    // 0 unknown, 1 unencrypted, 2 encrypted.
    enum Encryption : int { UnknownEncryption = 0, Unencrypted = 1, Encrypted = 2 };

    virtual ~IChartSourceInfo() = default;
    virtual int getChartTypes() const = 0;
    virtual int getEncryption() const = 0;
};

struct CellInstallationResult
{
    std::wstring cellName;
    uint32_t edition = 0;
    uint32_t update = 0;
    InstallationResult result = 0;
    // With result 28: set means installed with warnings, clear means not installed.
    bool warning = false;
};

struct ChartInstallationResults
{
    std::vector<std::string> logLines;  // UTF-8, in order
    InstallationResult result = 0;  // overall
    std::vector<CellInstallationResult> cells;
};
Q_DECLARE_METATYPE(ChartInstallationResults)

// A report of the installed chart data.
struct SencReport
{
    int32_t type = 0;  // 0 full, other short
    int64_t creationMs = 0;
    std::wstring html;
};

// One record of an applied update.
struct UpdateRecordInfo
{
    std::string operation;  // "NOP", "INSERT", "DELETE", "MODIFY", "MOVE"
    uint64_t secondValue = 0;
    uint32_t updateNumber = 0;
    int64_t issueDateMs = 0;
    std::wstring objectName;  // the feature's OBJNAM, else its class
    std::vector<QGeoCoordinate> geometry;
};

// One entry of a cell's history: its base edition or one of its updates.
struct DatasetUpdateInfo
{
    std::wstring firstText;
    uint32_t updateNumber = 0;
    uint32_t editionNumber = 0;
    int64_t issueDateMs = 0;
    int64_t secondTime = 0;
    std::wstring information;
    bool firstFlag = false;
    bool rejected = false;
    std::wstring thirdText;
    bool canceled = false;
    std::vector<UpdateRecordInfo> records;
};

class IChartObject;
class IChartCell;

// One attribute of an inspected feature as the object information shows it.
struct ObjectInspectorFeatureAttribute
{
    std::wstring name;
    std::wstring value;
    std::wstring filePath;
    int32_t kind = 0;  // 1 text file, 2-5 picture, 6 tidal stream panel, other plain
    int32_t quantity = 0;  // 2 height, 3 depth, other none
    int32_t unit = 0;  // 0-44
};

// One feature found at an inspected spot.
struct ObjectInspectorFeature
{
    std::shared_ptr<void> handle;
    std::shared_ptr<IChartObject> chartObject;
    std::wstring name;
    std::wstring alias;
    std::vector<ObjectInspectorFeatureAttribute> attributes;
    std::map<std::wstring, std::vector<ObjectInspectorFeature>> relatedFeatures;
};

// What lies at an inspected spot: the covering cells and the features met.
struct ObjectInspectorInfo
{
    QGeoCoordinate coordinate;  // the caller puts the click here
    std::vector<std::shared_ptr<IChartCell>> cells;
    std::vector<ObjectInspectorFeature> features;
};
