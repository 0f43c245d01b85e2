// Resource ids of the installer vexasetup: its dialog, icon, payload and
// string table.
#pragma once

#define IDI_SETUP 1000
#define IDD_SETUP 1100
#define IDR_SETUP_PAYLOAD 2000

#define IDC_HINT 1008
#define IDC_SETUP_OK 1189
#define IDC_MODE_INSTALL 1190
#define IDC_MODE_UNINSTALL 1191
#define IDC_PROGRESS 1200
#define IDC_PERCENT 1201
#define IDC_STATUS 1202
#define IDC_COMPANY 1203

#define IDS_REGISTER_ERROR 1
