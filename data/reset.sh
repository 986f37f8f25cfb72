#!/bin/sh
# Started by the firmware update tool, hidden and not awaited, with the program folder as the working
# directory, when the device's serial port cannot be opened and after the device has been asked to switch into
# its programming mode. The tool waits 2 seconds after starting it and then opens the port again.
#
# An installation can put its own commands here to reset the USB device, for example by unbinding and binding
# its driver. The shipped script does nothing.
exit 0
