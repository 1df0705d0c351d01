// Identifiers of the control panel's resources, shared by the resource script and the code.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_QX7300CONTROLPANEL_DIALOG 102
#define IDR_MAINFRAME 128

#define IDC_OPTION1 1000
#define IDC_OPTION2 1001
#define IDC_SET_VALUES 1002
#define IDC_OPTION3 1003
#define IDC_OPTION4 1004
#define IDC_OPTION5 1005
#define IDC_EXIT 1006

// The about box's item in the system menu; system command identifiers keep their low four
// bits for the system's own use.
#define IDM_ABOUTBOX 0x0010
