@echo off
rem Started by the firmware update tool, hidden and not awaited, with the program folder as the current
rem directory, when the device's serial port cannot be opened and after the device has been asked to switch
rem into its programming mode. The tool waits 2 seconds after starting it and then opens the port again.
rem
rem An installation can put its own commands here to reset the USB device. The shipped file does nothing.
exit /b 0
