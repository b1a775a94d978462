/* Forged handles, wrong argument counts and absurd arguments: every call must give a
   text (or REXX error 40), never end the interpreter. */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
numeric digits 40
h = WinInit('NPIPES', 'LOCAL')
call WinOpen h, 'Errors'

/* WinInit refusals. */
say 'init5=' || WinInit('NPIPE', 'LOCAL')
say 'init7=' || WinInit('NPIPESX', 'LOCAL')
say 'initempty=' || WinInit('', '')
say 'initlong=' || WinInit(copies('A', 100000), 'x')
say 'initserver=' || WinInit('NPIPES', 'server1')
say 'inithost=' || WinInit('TCP/IP', 'no-such-host.invalid')

/* Every function with forged handles. */
released = WinInit('APPCLU', 'NET.LU')
call WinTerm released
calls = "WinOpen(x,'t')|WinClose(x)|WinTerm(x)|WinCheck(x)|WinDlg(x,1001,'OPEN')|WinData(x,1001)|",
        "WinEvent(x)|WinMsgBx(x,'t','OK')|WinRes(x,'DIALOG',0,0)|WinEnab(x,1)|WinDisa(x,1)|WinWait(x,'ON')|",
        "WinEdit(x,'f')"
forged = "0|abc||-1|99999999999999999999999|" || (h + 8) || '|' || (h - 4096) || '|' || released
do while calls <> ''
    parse var calls fn '|' calls
    fn = strip(fn)
    rest = forged
    do while rest <> ''
        parse var rest x '|' rest
        interpret 'r = ' fn
        say fn 'handle' x '=' r
    end
end

/* Wrong argument counts: REXX error 40 each time. */
counts = "WinInit('NPIPES')|WinInit('a','b','c','d')|WinOpen(h)|WinOpen(h,'t','o','x')|WinClose()|WinClose(h,1)|",
         "WinTerm()|WinCheck(h,1)|WinDlg(h,1)|WinDlg(h,1,2,3)|WinData(h)|WinEvent()|WinEvent(h,1)|",
         "WinMsgBx(h,'x')|WinRes(h,'DIALOG',0)|WinRes(h,'DIALOG',0,'')|WinRes(h,'DIALOG',,0)|WinEnab(h)|",
         "WinDisa(h,1,2)|WinWait(h)|WinData(h,1,2)|QvLoadFuncs(1)|WinEdit(h)|WinEdit(h,'f','NOSAVE','x')"
do while counts <> ''
    parse var counts fn '|' counts
    say strip(fn) '->' tryCall(strip(fn))
end

/* Absurd arguments on a good handle. */
say 'hugetype=' || WinRes(h, copies('x', 100000), 0, 0)
say 'dlgtext=' || WinDlg(h, 'abc', 'OPEN')
say 'dlgnegative=' || WinDlg(h, -5, 'OPEN')
say 'datahuge=' || WinData(h, 99999999999)
say 'enabempty=' || WinEnab(h, '')
d = WinRes(h, 'DIALOG', 0, 0)
RES.d.DATA = copies('x', 70000)
say 'dlglong=' || WinDlg(h, d, 'OPEN') RES.d.STATUS
RES.d.DATA = 'fine'
RES.d.SUBS = d
say 'dlgloop=' || WinDlg(h, d, 'OPEN')
RES.d.SUBS = ''
say 'dlgfine=' || WinDlg(h, d, 'OPEN')
long = WinWait(h, copies('w', 1000))
say 'longresult=' || length(long) left(long, 3)
say 'longanswer=' || length(WinMsgBx(h, copies('?', 5000), 'OK'))
p = WinInit('APPCLU', 'NET.LU', 'MODE')
say 'appcopen=' || WinOpen(p, 'APPC')
say 'appcevent=' || WinEvent(p)
say 'appcmsgbox=' || WinMsgBx(p, 'x', 'OK')
say 'appcdata=' || WinData(p, 1)
say 'appcclose=' || WinClose(p)
say 'appcterm=' || WinTerm(p)
say 'version=' || QUORVANE.VERSION
call WinClose h
call WinTerm h
call QvDropFuncs
say 'dropped=' || rxfuncquery('WinInit')
exit 0

tryCall: procedure expose h
    signal on syntax name failed
    interpret 'r = ' arg(1)
    return 'no error:' r
failed:
    return 'error' rc
