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
  // The engine's own functions, as this document started with them. While the sender holds the
  // key it calls nothing a page can replace or reach through a prototype: the key is written only
  // into text and into objects without a prototype, and handed only to functions taken here.
  const parseJson = JSON.parse
  const stringify = JSON.stringify
  const pageFetch = window.fetch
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

  // The caller's headers as [name, value] pairs, without the bridge's own names whatever their
  // case (the bridge's win). A plain object of such names and values is taken as it is; anything
  // else goes through Headers, which also refuses what is malformed. The page's code may run
  // here (its getters, its Headers): nothing of the key is in reach yet.
  function callerHeaders(extra) {
    const pairs = []
    if (Object.getPrototypeOf(extra) === objectPrototype) {
      let plain = true
      for (const name of Object.keys(extra)) {
        const value = extra[name]
        if (typeof value !== 'string' || !tokenName.test(name) || unsafeValue.test(value)) {
          plain = false
          break
        }
        pairs.push([name, value])
      }
      if (plain) {
        return pairs.filter(([name]) => !bridgeNames.includes(name.toLowerCase()))
      }
      pairs.length = 0
    }
    for (const [name, value] of new Headers(extra)) {
      if (!bridgeNames.includes(name)) {
        pairs.push([name, value])
      }
    }
    return pairs
  }

  function sendScriptMessage(message) {
    const { cmd, callback, error, payload, options } = message
    // The message's JSON is made without the key (the replacer runs the page's conversions), and
    // the key is written into the text after it.
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      payload,
      options: { ...options, customProtocolIpcBlocked: customProtocolFailed }
    })
    const text = String(data)
    window.ipc.postMessage(text.slice(0, -1) + ',"__SHELL_INVOKE_KEY__":' + keyText + '}')
  }

  // The key and the bridge's values as JSON text. A callback id is a number and a content type
  // one of the two the payload is sent as, which are written as they are; anything else a caller
  // of postMessage passed goes through the engine's JSON.
  const keyText = stringify(invokeKey)
  const idText = (value) =>
    typeof value === 'number' ||
    value === 'application/json' ||
    value === 'application/octet-stream'
      ? '"' + value + '"'
      : stringify(String(value))

  // The bridge's own headers as the call's JSON text pairs: written out directly.
  function bridgePairsText(contentType, callback, error) {
    return (
      '["Content-Type",' +
      idText(contentType) +
      '],["Shell-Callback",' +
      idText(callback) +
      '],["Shell-Error",' +
      idText(error) +
      '],["Shell-Invoke-Key",' +
      keyText +
      ']'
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

  // The same request through the frame's call function: its headers as JSON text of
  // [name, value] pairs (the caller's, then the bridge's), its body as text, an ArrayBuffer or a
  // Uint8Array over the bytes of any view. The answer arrives as the value the custom scheme's
  // response would read as, but for JSON, which arrives as its text to be parsed here (by the
  // engine's parser as this document started with it): a text that does not parse fails the
  // call with the parser's words.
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
    const { contentType, data } = processed
    let callerText = ''
    if (options && options.headers) {
      for (const [name, value] of callerHeaders(options.headers)) {
        // Values trimmed of HTTP whitespace, as a request's headers are.
        callerText += stringify([name, String(value).replace(httpSpace, '')]) + ','
      }
    }
    const headers = '[' + callerText + bridgePairsText(contentType, callback, error) + ']'
    const body =
      data === undefined || data === null
        ? ''
        : typeof data === 'string' || data instanceof Uint8Array || data instanceof ArrayBuffer
          ? data
          : ArrayBuffer.isView(data)
            ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength)
            : new Uint8Array(data)
    frameCall(url, headers, body, reply)
  }

  // The request's headers for fetch: an object without a prototype, so that writing the key
  // into it runs no setter, and fetch reads nothing of it through a prototype either.
  function schemeHeaders(message, contentType) {
    const { callback, error, options } = message
    const headers = { __proto__: null }
    if (options && options.headers) {
      for (const [name, value] of callerHeaders(options.headers)) {
        headers[name] = value
      }
    }
    headers['Content-Type'] = contentType
    headers['Shell-Callback'] = String(callback)
    headers['Shell-Error'] = String(error)
    headers['Shell-Invoke-Key'] = invokeKey
    return headers
  }

  function sendCustomProtocol(message) {
    const { cmd, callback, error } = message
    const { contentType, data } = processIpcMessage(message.payload)
    const body = Array.isArray(data) ? new Uint8Array(data) : data
    const headers = schemeHeaders(message, contentType)

    const fallBack = (reason) => {
      console.warn(
        'IPC custom protocol failed, the script-message interface is used from now on',
        reason
      )
      customProtocolFailed = true
      sendMessage(message)
    }
    pageFetch(internals.convertFileSrc(cmd, 'ipc'), {
      __proto__: null,
      method: 'POST',
      body,
      headers
    }).then(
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
