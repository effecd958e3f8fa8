@echo off
rem Started by the demo archive after extraction, from its own folder.
echo Zelto SFX demo finished in %CD% with parameters: %*> finished.txt
dir /b /s >> finished.txt
