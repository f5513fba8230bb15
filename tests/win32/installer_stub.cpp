// An installer-shaped program for the signature check: it does nothing; what matters is its version
// resource (installer_version.rc) and the signature scripts/win32-check gives it.
int wmain() {
    return 0;
}
