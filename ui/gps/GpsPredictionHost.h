#pragma once

class CAlmanac;
class CGpsPredictionInput;
class CGpsPredictionResults;
class CUserCfg;
class QWidget;

// What the prediction windows ask of the application: its settings, its
// almanac and almanac selection, the report window and the main window.
// The application installs itself; without a host the windows have no
// settings and no almanac.
class IGpsPredictionHost {
public:
    virtual ~IGpsPredictionHost() = default;
    virtual CUserCfg* GetUserCfg() = 0;
    // 1 and the almanac when one is loaded, else 0.
    virtual int GetLoadedAlmanac(CAlmanac*& almanac) = 0;
    // The almanac file dialog; 1 when a file was read.
    virtual int SelectAlmanac() = 0;
    // Opens a report window for a finished prediction.
    virtual void CreateNewGpsReportDoc(CGpsPredictionInput& input, CGpsPredictionResults& results) = 0;
    // Disabled while a prediction runs; the parent of the progress window.
    virtual QWidget* GetMainWindow() = 0;
};

IGpsPredictionHost* GetGpsPredictionHost();
// Installs the host; null removes it. Returns the previous one.
IGpsPredictionHost* SetGpsPredictionHost(IGpsPredictionHost* host);
