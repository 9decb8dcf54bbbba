/*
 * Two numeric identifiers, 1 and 2, for the generator's resources.
 */
#pragma once
#define IDI_QUILLORA 1
#define IDC_SPLITTER 2
