// The sender: makes a bridge call through the frame's call function where the platform gives one
// (the request the custom scheme would carry, without the network stack); otherwise by the custom
// scheme, or by a script message once the custom scheme has failed at the network level in this
// document.
;(function () {
  // Kept in this closure only: no property exposes the key.
  const invokeKey = __TEMPLATE_invoke_key__
  const osName = __TEMPLATE_os_name__
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__
  const callFunctionName = __TEMPLATE_call_function__
  const processIpcMessage = __RAW_process_ipc_message_fn__

  const internals = window.__SHELL_INTERNALS__
  const parseJson = JSON.parse // the engine's own, whatever the page later puts in its place
  const frameCall =
    callFunctionName !== null && typeof window[callFunctionName] === 'function'
      ? window[callFunctionName]
      : null
  let customProtocolFailed = false

  // What a Headers instance takes as it is: a name that is an HTTP token, a string value of
  // byte-sized characters without NUL, CR or LF. Anything else must meet Headers itself, which
  // throws here; fetch would instead reject later, which reads as the custom scheme failing.
  const tokenName = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/
  const unsafeValue = /[\0\r\n\u0100-\uffff]/
  const bridgeNames = ['content-type', 'shell-callback', 'shell-error', 'shell-invoke-key']
  const httpSpace = /^[\t\n\r ]+|[\t\n\r ]+$/g
  const objectPrototype = Object.prototype

  // The caller's headers first; the bridge's own override them whatever their case. The engine
  // takes a plain object much faster than a Headers instance, so the caller's plain object of
  // such names and values (the channel fetch passes one) is merged into a plain object; anything
  // else goes through Headers, which also refuses what is malformed.
  function mergeHeaders(extra, bridgeHeaders) {
    if (Object.getPrototypeOf(extra) === objectPrototype) {
      const merged = {}
      let plain = true
      for (const name of Object.keys(extra)) {
        const value = extra[name]
        if (typeof value !== 'string' || !tokenName.test(name) || unsafeValue.test(value)) {
          plain = false
          break
        }
        if (!bridgeNames.includes(name.toLowerCase())) {
          merged[name] = value
        }
      }
      if (plain) {
        for (const name of Object.keys(bridgeHeaders)) {
          merged[name] = bridgeHeaders[name]
        }
        return merged
      }
    }
    const headers = new Headers(extra)
    for (const [name, value] of Object.entries(bridgeHeaders)) {
      headers.set(name, value)
    }
    return headers
  }

  function sendScriptMessage(message) {
    const { cmd, callback, error, payload, options } = message
    // A plain object, so this is the JSON encoding with the replacer.
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      payload,
      options: { ...options, customProtocolIpcBlocked: customProtocolFailed },
      __SHELL_INVOKE_KEY__: invokeKey
    })
    window.ipc.postMessage(data)
  }

  // The request's headers and body as the custom scheme sends them (from the payload as
  // processIpcMessage made it, when that is done already).
  function request(message, processed = processIpcMessage(message.payload)) {
    const { callback, error, options } = message
    const { contentType, data } = processed
    const bridgeHeaders = {
      'Content-Type': contentType,
      'Shell-Callback': callback,
      'Shell-Error': error,
      'Shell-Invoke-Key': invokeKey
    }
    const headers =
      options && options.headers ? mergeHeaders(options.headers, bridgeHeaders) : bridgeHeaders
    const body = Array.isArray(data) ? new Uint8Array(data) : data
    return { headers, body }
  }

  // The bridge's own headers as the call's JSON text, when the caller added none: written out
  // directly, since ids and the two content types hold nothing to escape or trim.
  const keyText = JSON.stringify(invokeKey)
  function bridgeHeaderText(contentType, callback, error) {
    return (
      '[["Content-Type","' +
      contentType +
      '"],["Shell-Callback","' +
      callback +
      '"],["Shell-Error","' +
      error +
      '"],["Shell-Invoke-Key",' +
      keyText +
      ']]'
    )
  }

  // A command's address, as convertFileSrc makes it (which no script can replace), kept for
  // the command names this document calls: most calls repeat a few. A document that calls more
  // than a few hundred starts the list again, so it stays small. A name that is not a string is
  // made text anew each time, as convertFileSrc alone would.
  const addresses = new Map()
  function addressOf(cmd) {
    if (typeof cmd !== 'string') {
      return internals.convertFileSrc(cmd, 'ipc')
    }
    let url = addresses.get(cmd)
    if (url === undefined) {
      url = internals.convertFileSrc(cmd, 'ipc')
      if (addresses.size >= 256) {
        addresses.clear()
      }
      addresses.set(cmd, url)
    }
    return url
  }

  // The same request through the frame's call function: its headers as [name, value] pairs,
  // its body as text, an ArrayBuffer or a Uint8Array over the bytes of any view. The answer
  // arrives as the value the custom scheme's response would read as, but for JSON, which
  // arrives as its text to be parsed here (by the engine's parser as this document started
  // with it): a text that does not parse fails the call with the parser's words.
  function sendFrameCall(message) {
    const { cmd, callback, error, payload, options } = message
    const url = addressOf(cmd)
    const reply = (ok, value, json) => {
      if (json) {
        try {
          value = parseJson(value)
        } catch (e) {
          ok = false
          value = e.message
        }
      }
      internals.runCallback(ok ? callback : error, value)
    }
    const processed = processIpcMessage(payload)
    if (
      typeof processed.data === 'string' &&
      !(options && options.headers) &&
      Number.isInteger(callback) &&
      Number.isInteger(error)
    ) {
      const headers = bridgeHeaderText(processed.contentType, callback, error)
      frameCall(url, headers, processed.data, reply)
      return
    }
    const { headers, body } = request(message, processed)
    const pairs = headers instanceof Headers ? [...headers] : Object.entries(headers)
    const bytes =
      body === undefined || body === null
        ? ''
        : typeof body === 'string' || body instanceof Uint8Array || body instanceof ArrayBuffer
          ? body
          : ArrayBuffer.isView(body)
            ? new Uint8Array(body.buffer, body.byteOffset, body.byteLength)
            : new Uint8Array(body)
    frameCall(
      url,
      // Values trimmed of HTTP whitespace, as a request's headers are.
      JSON.stringify(pairs.map(([name, value]) => [name, String(value).replace(httpSpace, '')])),
      bytes,
      reply
    )
  }

  function sendCustomProtocol(message) {
    const { cmd, callback, error } = message
    const { headers, body } = request(message)

    const fallBack = (reason) => {
      console.warn(
        'IPC custom protocol failed, the script-message interface is used from now on',
        reason
      )
      customProtocolFailed = true
      sendMessage(message)
    }
    fetch(internals.convertFileSrc(cmd, 'ipc'), { method: 'POST', body, headers }).then(
      (response) => {
        const id = response.headers.get('Shell-Response') === 'ok' ? callback : error
        const type = (response.headers.get('Content-Type') || '').split(',')[0]
        const read =
          type === 'application/json'
            ? response.json()
            : type === 'text/plain'
              ? response.text()
              : response.arrayBuffer()
        read.then((value) => internals.runCallback(id, value), fallBack)
      },
      fallBack
    )
  }

  function sendMessage(message) {
    if (frameCall !== null) {
      sendFrameCall(message)
      return
    }
    const useCustomProtocol =
      !customProtocolFailed && (osName !== 'android' || message.cmd === fetchChannelDataCommand)
    if (useCustomProtocol) {
      sendCustomProtocol(message)
    } else {
      sendScriptMessage(message)
    }
  }

  Object.defineProperty(window.__SHELL_INTERNALS__, 'postMessage', { value: sendMessage })
})()
